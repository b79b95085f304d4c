// The real korvane-server binary, copied into a fresh folder per test so that
// its INI file, log folder and unit files are the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ServerProcess : public ::testing::Test {
protected:
    fs::path dir;
    fs::path binary;

    void SetUp() override {
        char pattern[] = "/tmp/korvane_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        binary = dir / "korvane-server";
        fs::copy_file(fs::path(KORVANE_BINARY_DIR) / "src/host/korvane-server", binary);
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeIni(const std::string& content) {
        std::ofstream(dir / "korvane-server.ini") << content;
    }

    // Starts the binary with args; its standard output comes through out.
    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                FILE*& out) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            unsetenv("KORVANE_WORKDIR");
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
        return pid;
    }

    // Reads lines until one contains needle; all lines read so far go to seen.
    static bool waitForLine(FILE* out, const std::string& needle, std::string& seen) {
        char line[4096];
        while (fgets(line, sizeof line, out)) {
            seen += line;
            if (std::string(line).find(needle) != std::string::npos)
                return true;
        }
        return false;
    }

    static std::string readAll(FILE* out) {
        std::string all;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, out)) all.append(buf, n);
        return all;
    }

    static int exitCode(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Runs to the end; returns the exit code, output in output.
    int run(const std::vector<std::string>& args, const std::vector<std::string>& env,
            std::string& output) {
        FILE* out = nullptr;
        pid_t pid = start(args, env, out);
        output = readAll(out);
        fclose(out);
        return exitCode(pid);
    }
};

TEST_F(ServerProcess, StopsCleanlyOnTermAndIntWithAndWithoutIni) {
    struct Case {
        const char* ini;  // nullptr: no INI file
        std::vector<std::string> args;
        int signal;
        const char* startLine;
    } cases[] = {
        {nullptr, {}, SIGTERM, "Korvane Server starting in the console, version 1.0.0-"},
        // Switches are compared exactly: an unknown one runs the console.
        {nullptr, {"-INSTALL", "Other"}, SIGINT, "Korvane Server starting in the console"},
        {"[Setting]\nServerName=Night Shift\n",
         {"-service"},
         SIGTERM,
         "Night Shift starting as a service"},
        {"[setting]\nservername=Night Shift\n", {}, SIGINT, "Night Shift starting in the console"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "korvane-server.ini");
        if (c.ini)
            writeIni(c.ini);
        FILE* out = nullptr;
        pid_t pid = start(c.args, {}, out);
        std::string seen;
        bool started = waitForLine(out, c.startLine, seen);
        EXPECT_TRUE(started) << seen;
        // A server that never said it started must not outlive the test.
        kill(pid, started ? c.signal : SIGKILL);
        seen += readAll(out);
        fclose(out);
        EXPECT_EQ(exitCode(pid), 0) << seen;
        EXPECT_NE(seen.find("stopped"), std::string::npos) << seen;
        EXPECT_TRUE(fs::exists(dir / "log")) << c.startLine;
    }
}

TEST_F(ServerProcess, InstallAndUninstallWriteAndRemoveTheUnitFile) {
    fs::path units = dir / "units";
    fs::create_directory(units);
    std::vector<std::string> env{"KORVANE_SYSTEMD_DIR=" + units.string()};
    std::string output;

    EXPECT_EQ(run({"-install", "Other"}, env, output), 0);
    std::ifstream in(units / "Other.service");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ExecStart=" + binary.string() + " -service\n"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("WorkingDirectory=" + dir.string() + "\n"), std::string::npos);
    EXPECT_NE(output.find("systemctl enable --now Other.service"), std::string::npos) << output;

    EXPECT_EQ(run({"-uninstall", "Other"}, env, output), 0);
    EXPECT_FALSE(fs::exists(units / "Other.service"));
    EXPECT_NE(output.find("Removed"), std::string::npos) << output;

    // Without a name: the system name from the INI file, blanks made unit-safe.
    writeIni("[Setting]\nServerName=Night Shift\n");
    EXPECT_EQ(run({"-install"}, env, output), 0);
    EXPECT_TRUE(fs::exists(units / "Night-Shift.service")) << output;
    EXPECT_EQ(run({"-uninstall"}, env, output), 0);
    EXPECT_FALSE(fs::exists(units / "Night-Shift.service"));

    // Failures are reported, and still exit 0.
    EXPECT_EQ(run({"-uninstall", "Other"}, env, output), 0);
    EXPECT_NE(output.find("nothing removed"), std::string::npos) << output;
    EXPECT_EQ(
        run({"-install", "Other"}, {"KORVANE_SYSTEMD_DIR=" + (dir / "missing").string()}, output),
        0);
    EXPECT_NE(output.find("Could not write"), std::string::npos) << output;
}

}  // namespace
