#pragma once
// The real korvane-server binary, copied into a fresh folder per test so that
// its INI file, log folder and unit files are the test's own; and the few
// steps of running a program there.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvane::test {

namespace fs = std::filesystem;

// An account of this machine that is neither root nor the special "nobody".
inline std::string SomeServiceAccount() {
    setpwent();
    std::string name;
    while (const passwd* p = getpwent()) {
        if (p->pw_uid != 0 && std::string(p->pw_name) != "nobody") {
            name = p->pw_name;
            break;
        }
    }
    endpwent();
    return name;
}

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
        return startProgram(binary, args, env, out);
    }

    // Starts program in dir, with KORVANE_WORKDIR unset unless env sets it.
    pid_t startProgram(const fs::path& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, FILE*& out) {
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
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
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

    static int runCommand(const std::string& command, std::string& output) {
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (!pipe)
            return -1;
        output = readAll(pipe);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    // Runs to the end; returns the exit code, output in output.
    int run(const std::vector<std::string>& args, const std::vector<std::string>& env,
            std::string& output) {
        return runProgram(binary, args, env, output);
    }
    int runProgram(const fs::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, std::string& output) {
        FILE* out = nullptr;
        pid_t pid = startProgram(program, args, env, out);
        output = readAll(out);
        fclose(out);
        return exitCode(pid);
    }
};

}  // namespace korvane::test
