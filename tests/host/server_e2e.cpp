// The real korvane-server binary, copied into a fresh folder per test so that
// its INI file, log folder and unit files are the test's own.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "cli/ClientSession.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvane::test::ServerProcess;
using korvane::test::SomeServiceAccount;

namespace {

// Each round runs the server through a whole life: start, wait for the start line, signal, read
// the rest of the output, check the exit code. An ordinary stop must end with 0 for both signals.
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
        // Under the unit standard output gets the lines only when asked.
        {"[Setting]\nServerName=Night Shift\n[Log]\nStdout=1\n",
         {"-service"},
         SIGTERM,
         "Night Shift starting as a service"},
        {"[setting]\nservername=Night Shift\n", {}, SIGINT, "Night Shift starting in the console"},
    };
    for (const auto& c : cases) {
        // The rounds share one folder, so the INI file of the round before has to go or a nullptr
        // case would run with it.
        fs::remove(dir / "korvane-server.ini");
        if (c.ini)
            writeIni(c.ini);
        FILE* out = nullptr;
        pid_t pid = start(c.args, {}, out);
        std::string seen;
        // What waitForLine reads is gone from the pipe, so it is gathered in seen and the rest is
        // appended below; the search for "stopped" then covers the whole output.
        bool started = waitForLine(out, c.startLine, seen);
        EXPECT_TRUE(started) << seen;
        // A server that never said it started must not outlive the test.
        kill(pid, started ? c.signal : SIGKILL);
        // Read before waiting for the exit: a server blocked on a full pipe could not finish.
        seen += readAll(out);
        fclose(out);
        EXPECT_EQ(exitCode(pid), 0) << seen;
        EXPECT_NE(seen.find("stopped"), std::string::npos) << seen;
        EXPECT_TRUE(fs::exists(dir / "log")) << c.startLine;
    }
}

// The start line is looked for in the log files, because its absence from standard output is the
// very thing under test.
TEST_F(ServerProcess, UnderTheUnitEachLineIsWrittenOnceToTheDailyFile) {
    // Standard output is a pipe here, as under systemd, and Log/Stdout is 0.
    writeIni("[Korvane Server]\nIP=127.0.0.1\nPort=" + std::to_string(korvane::test::FreePort()) +
             "\n");
    FILE* out = nullptr;
    pid_t pid = start({"-service"}, {}, out);
    // Joins all files of the log folder, so the test need not know the day's file name. The folder
    // may not exist yet while the server is starting, which gives an empty text.
    auto fileText = [&] {
        std::string all;
        if (fs::exists(dir / "log"))
            for (const auto& entry : fs::directory_iterator(dir / "log")) {
                std::ifstream in(entry.path());
                all.append(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    };
    bool started = false;
    // Polls at most 200 times with 50 ms between, about 10 seconds, and leaves as soon as the line
    // is there.
    for (int i = 0; i < 200 && !started; ++i) {
        started = fileText().find("starting as a service") != std::string::npos;
        if (!started)
            usleep(50 * 1000);
    }
    kill(pid, started ? SIGTERM : SIGKILL);
    const std::string printed = readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0);
    // ASSERT_TRUE returns from the test, so it comes only after the process has been signalled and
    // waited for and the pipe closed.
    ASSERT_TRUE(started) << printed;
    EXPECT_EQ(printed.find("starting as a service"), std::string::npos) << printed;
    EXPECT_NE(fileText().find("stopped"), std::string::npos);
}

// Runs install and uninstall twice, first with the unit name on the command line and then with the
// name taken from the INI file. Both halves must agree on the name, or uninstall would leave the
// unit behind.
TEST_F(ServerProcess, InstallAndUninstallWriteAndRemoveTheUnitFile) {
    fs::path units = dir / "units";
    fs::create_directory(units);
    // Sends the unit files into the test's own folder, so that the machine's systemd units are not
    // touched.
    std::vector<std::string> env{"KORVANE_SYSTEMD_DIR=" + units.string()};
    const std::string account = SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    writeIni("[Setting]\nServiceUser=" + account + "\n");
    std::string output;

    EXPECT_EQ(run({"-install", "Other"}, env, output), 0) << output;
    std::ifstream in(units / "Other.service");
    std::stringstream text;
    text << in.rdbuf();
    // The line breaks around each entry demand a whole line: "User=" inside a longer key, or a
    // path with something after it, would not match. The last entry is spelled as std::string
    // because all elements of the braced list must have one type.
    for (const std::string& line :
         {"ExecStart=" + binary.string() + " -service", "WorkingDirectory=" + dir.string(),
          "ReadWritePaths=" + dir.string(), "User=" + account, std::string("ProtectSystem=strict")})
        EXPECT_NE(text.str().find("\n" + line + "\n"), std::string::npos) << line << text.str();
    EXPECT_NE(output.find("systemctl enable --now Other.service"), std::string::npos) << output;
    // Checked by systemd itself only where the tool can be run; elsewhere this part is left out.
    if (std::system("systemd-analyze --version >/dev/null 2>&1") == 0) {
        std::string verify;
        EXPECT_EQ(runCommand("systemd-analyze verify '" + (units / "Other.service").string() + "'",
                             verify),
                  0)
            << verify;
        // A warning can be printed with exit code 0, so the unit's name must not turn up in the
        // output either.
        EXPECT_EQ(verify.find("Other.service"), std::string::npos) << verify;
    }

    EXPECT_EQ(run({"-uninstall", "Other"}, env, output), 0) << output;
    EXPECT_FALSE(fs::exists(units / "Other.service"));
    EXPECT_NE(output.find("Removed"), std::string::npos) << output;

    // Without a name: the system name from the INI file, blanks made unit-safe.
    writeIni("[Setting]\nServerName=Night Shift\nServiceUser=" + account + "\n");
    EXPECT_EQ(run({"-install"}, env, output), 0) << output;
    EXPECT_TRUE(fs::exists(units / "Night-Shift.service")) << output;
    // The INI file is unchanged since the install, so the same name is derived again: "Night
    // Shift" becomes Night-Shift.service.
    EXPECT_EQ(run({"-uninstall"}, env, output), 0) << output;
    EXPECT_FALSE(fs::exists(units / "Night-Shift.service"));
}

// Every run here has to exit with 1, say why, and leave the units folder empty.
TEST_F(ServerProcess, InstallAndUninstallThatCannotDoTheirWorkExitWithOne) {
    const std::string account = SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    // A regular file where the unit directory should be, so that no file can be created beneath
    // it.
    std::ofstream(dir / "plain-file") << "not a directory\n";
    struct Case {
        // Empty stands for an INI file with an existing ServiceUser, so that the case fails for
        // its own reason and not for the account.
        const char* ini;
        std::vector<std::string> args;
        std::string systemdDir;
        const char* said;
    } cases[] = {
        {"", {"-uninstall", "Other"}, (dir / "units").string(), "nothing removed"},
        {"", {"-install", "Other"}, (dir / "missing").string(), "Could not write the unit file"},
        {"", {"-install", "Other"}, (dir / "plain-file").string(), "Could not write the unit file"},
        {"[Setting]\nServiceUser=no-such-korvane-user\n",
         {"-install", "Other"},
         (dir / "units").string(),
         "there is no user \"no-such-korvane-user\""},
    };
    // Only "units" is created; "missing" stays absent for the second case.
    fs::create_directory(dir / "units");
    for (const Case& c : cases) {
        writeIni(*c.ini ? c.ini : "[Setting]\nServiceUser=" + account + "\n");
        std::string output;
        EXPECT_EQ(run(c.args, {"KORVANE_SYSTEMD_DIR=" + c.systemdDir}, output), 1) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    // Settings that cannot be read would give the unit another name and user.
    fs::remove(dir / "korvane-server.ini");
    // A folder in the file's place fails to read even for root, whom file permissions would not
    // stop. The regular file has to be removed first, since create_directory cannot replace it.
    fs::create_directory(dir / "korvane-server.ini");
    for (const char* mode : {"-install", "-uninstall"}) {
        std::string output;
        EXPECT_EQ(run({mode, "Other"}, {"KORVANE_SYSTEMD_DIR=" + (dir / "units").string()}, output),
                  1)
            << output;
        EXPECT_NE(
            output.find("korvane-server.ini cannot be read (Is a directory); nothing is done"),
            std::string::npos)
            << output;
    }
    // fs::remove also takes an empty folder, which frees the name for the writeIni below.
    fs::remove(dir / "korvane-server.ini");
    EXPECT_TRUE(fs::is_empty(dir / "units"));
    // Only when the test runs as root does the work directory it creates belong to root.
    if (geteuid() == 0) {
        // A work directory of root's, and no ServiceUser: the unit would run as root.
        writeIni("");
        std::string output;
        EXPECT_EQ(
            run({"-install", "Other"}, {"KORVANE_SYSTEMD_DIR=" + (dir / "units").string()}, output),
            1);
        EXPECT_NE(output.find("would run as root"), std::string::npos) << output;
        EXPECT_TRUE(fs::is_empty(dir / "units"));
    }
}

// Exit code 2 marks settings that are refused, apart from the 1 of a failed install.
TEST_F(ServerProcess, SettingsItCannotRunWithAreRefusedWithExitTwo) {
    const std::string ini = (dir / "korvane-server.ini").string();
    struct Case {
        const char* ini;  // nullptr: a folder in the INI file's place
        std::string error;
    } cases[] = {
        {"[Korvane Server]\nIP=127.0.0.1\nPort=abc\n",
         "[Korvane Server] Port=abc is not a TCP port"},
        // Not its low 16 bits (4464): a port the operator never asked for.
        {"[Korvane Server]\nIP=127.0.0.1\nPort=70000\n",
         "[Korvane Server] Port=70000 is not a TCP port"},
        {"[Korvane Server]\nIP=127.0.0.1\nPort=8081\n[Status]\nPort=abc\n",
         "[Status] Port=abc is not a TCP port"},
        // Read as missing, every default would apply, IP included.
        {nullptr, "the settings file " + ini + " cannot be read (Is a directory)"},
    };
    for (const Case& c : cases) {
        // The round before may have left a file or a folder here; remove_all takes either, and a
        // missing path is no error.
        fs::remove_all(ini);
        if (c.ini)
            writeIni(c.ini);
        else
            fs::create_directory(ini);
        std::string output;
        EXPECT_EQ(run({}, {}, output), 2) << output;
        EXPECT_NE(output.find(c.error), std::string::npos) << output;
        // The line about starting the network port must not appear, even in the case where only
        // the [Status] port is wrong and the main one, 8081, is fine.
        EXPECT_EQ(output.find("启动中央控制服务器网络端口"), std::string::npos) << output;
    }
    fs::remove_all(ini);
}

TEST_F(ServerProcess, UnknownSettingsAndAnIncompleteSmsAccountAreWarnedOnce) {
    korvane::test::ServerOptions options;
    // The fixture writes three lines before these.
    options.extraIni = "Prot=18281\n[Sms]\nSignName=科瓦纳\n[Statuss]\nPort=9\n";
    korvane::test::ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    const std::string ini = (server.dir() / "korvane-server.ini").string();
    EXPECT_NE(server.waitForOutput("listening on 127.0.0.1:" + std::to_string(server.port())),
              std::string::npos)
        << server.output();
    EXPECT_EQ(server.countInOutput(ini + " line 4: Prot is not a key of [Korvane Server]"), 1u)
        << server.output();
    EXPECT_EQ(
        server.countInOutput(
            ini + " line 7: [Statuss] is not a section the server reads; its keys are ignored"),
        1u)
        << server.output();
    // SignName is set, so the warning names just the four keys that are not.
    EXPECT_EQ(server.countInOutput("shipment texts are off: [Sms] MnsEndpoint, MnsAccessKeyId, "
                                   "MnsAccessKeySecret, MnsMessageNamespace are not set in " +
                                   ini),
              1u)
        << server.output();
}

// Everything in the daily log files of dir.
std::string LogFiles(const fs::path& dir) {
    std::string all;
    // The order of the files is unspecified, so callers may search or count in the result but not
    // rely on its sequence. A missing log folder throws.
    for (const auto& entry : fs::directory_iterator(dir / "log")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

TEST_F(ServerProcess, SecondServerOnTheSameWorkDirectoryIsRefusedAtOnce) {
    korvane::test::ServerFixture first;
    ASSERT_TRUE(first.started()) << first.startError();
    const std::vector<std::string> env{"KORVANE_WORKDIR=" + first.dir().string()};
    std::string output;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-service"}}) {
        EXPECT_EQ(runProgram(first.dir() / "korvane-server", args, env, output), 1) << output;
        EXPECT_NE(output.find("another server (pid " + std::to_string(first.pid()) +
                              ") is running in the work directory " + first.dir().string()),
                  std::string::npos)
            << output;
    }
    // The first one serves on, and its log holds nothing of the other.
    cli::ClientSession session(first.connect());
    auto reply = session.call(3, {{"client_version", "x"}}, 10000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["current_version"], "2.4.1");
    EXPECT_EQ(first.stop(), 0);
    const std::string log = LogFiles(first.dir());
    EXPECT_EQ(first.countInOutput("starting in the console"), 1u);
    std::size_t starts = 0;
    for (std::size_t at = log.find("starting "); at != std::string::npos;
         at = log.find("starting ", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << log;
}

// SIGKILL gives the server no chance to tidy up, so whatever it left in the folder must not keep
// the next one out.
TEST_F(ServerProcess, ServerThatDiedLeavesTheWorkDirectoryFree) {
    korvane::test::ServerFixture first;
    ASSERT_TRUE(first.started()) << first.startError();
    kill(first.pid(), SIGKILL);
    // A process ended by a signal is reported as 128 plus its number, here 128 + 9 = 137. The
    // second server starts only after this.
    EXPECT_EQ(first.stop(), 128 + SIGKILL);
    FILE* out = nullptr;
    const pid_t pid = startProgram(first.dir() / "korvane-server", {},
                                   {"KORVANE_WORKDIR=" + first.dir().string()}, out);
    std::string seen;
    const bool started = waitForLine(out, "starting in the console", seen);
    EXPECT_TRUE(started) << seen;
    kill(pid, started ? SIGTERM : SIGKILL);
    seen += readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0) << seen;
}

TEST_F(ServerProcess, BoundAddressAndUnreadableIniLinesAreLogged) {
    korvane::test::ServerOptions options;
    // The fixture writes three lines before these.
    options.extraIni = "[Log\nKeepDays=30\nNoEqualsHere\n[Database]\n";
    korvane::test::ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    const std::string ini = (server.dir() / "korvane-server.ini").string();
    EXPECT_NE(server.waitForOutput("listening on 127.0.0.1:" + std::to_string(server.port())),
              std::string::npos)
        << server.output();
    EXPECT_EQ(server.countInOutput(ini + " line 4 cannot be read and is skipped: a section header"),
              1u)
        << server.output();
    EXPECT_EQ(server.countInOutput(ini + " line 6 cannot be read and is skipped: no \"=\""), 1u)
        << server.output();
    EXPECT_EQ(server.countInOutput("cannot be read"), 2u) << server.output();
}

}  // namespace
