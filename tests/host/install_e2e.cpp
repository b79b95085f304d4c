// The installed tree: `cmake --install` into a folder of the test's own, then
// the steps of README's service section there: the example settings and the
// version file next to the executable, a work directory with a database made
// by the installed korvane-dbtool, and the installed server answering a
// version check over a real socket; then the same server under the
// restrictions of the unit -install writes, as far as this machine allows.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "cli/ClientSession.h"

namespace fs = std::filesystem;
using korvane::test::ServerProcess;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example settings with [Korvane Server] Port set to port and
// [Status] Port to statusPort.
std::string WithPort(const std::string& ini, uint16_t port, uint16_t statusPort) {
    std::istringstream in(ini);
    std::string out, section;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[", 0) == 0)
            section = line;
        if (section == "[Korvane Server]" && line.rfind("Port=", 0) == 0)
            line = "Port=" + std::to_string(port);
        if (section == "[Status]" && line.rfind("Port=", 0) == 0)
            line = "Port=" + std::to_string(statusPort);
        out += line + "\n";
    }
    return out;
}

// The installed tree below root: the programs, the example settings (with
// extraIni after them) and the version file next to the executable, a work
// directory with a database made by the installed korvane-dbtool.
class InstalledTree : public ServerProcess {
protected:
    void Install(const fs::path& root, uint16_t port, const std::string& extraIni = "",
                 bool demo = false, uint16_t statusPort = 0) {
        const fs::path prefix = root / "opt korvane";
        std::string output;
        ASSERT_EQ(runCommand(std::string("'") + KORVANE_CMAKE + "' --install '" +
                                 KORVANE_BINARY_DIR + "' --prefix '" + prefix.string() + "'",
                             output),
                  0)
            << output;
        bin = prefix / "bin";
        const fs::path share = prefix / "share/korvane";
        for (const fs::path& file :
             {bin / "korvane-server", bin / "korvane-cli", bin / "korvane-dbtool",
              share / "sqlite.sql", share / "postgresql.sql", share / "sqlserver.sql",
              share / "korvane-server.ini", share / "QueryCurrentVersion.xml"})
            EXPECT_TRUE(fs::exists(file)) << file << "\n" << output;
        std::ofstream(bin / "korvane-server.ini")
            << WithPort(ReadFile(share / "korvane-server.ini"), port, statusPort) << extraIni;
        fs::copy_file(share / "QueryCurrentVersion.xml", bin / "QueryCurrentVersion.xml");
        work = root / "work";
        fs::create_directories(work);
        std::ofstream(work / "Ostrel.udl") << "[oledb]\nProvider=SQLite;Data Source=korvane.db\n";
        std::vector<std::string> args{"init", "--udl", (work / "Ostrel.udl").string()};
        if (demo)
            args.push_back("--demo");
        ASSERT_EQ(runProgram(bin / "korvane-dbtool", args, {}, output), 0) << output;
        // "user admin (authority 3) password: …"
        const std::string mark = "user admin (authority 3) password: ";
        if (const auto at = output.find(mark); at != std::string::npos)
            adminPassword =
                output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
    }

    // A version check, and with a password a login and command 4.
    void Serve(uint16_t port, const std::string& password = "") {
        cli::KorvaneClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", port, 5000));
        cli::ClientSession session(std::move(client));
        auto reply = session.call(3, {{"client_version", "1.0.0"}}, 10000);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)["up_to_date"], true) << reply->dump();
        EXPECT_EQ((*reply)["current_version"], "1.0.0") << reply->dump();
        if (password.empty())
            return;
        auto login = session.login("admin", password, 10000);
        ASSERT_TRUE(login && (*login)["error_text"] == "") << (login ? login->dump() : "");
        auto items = session.call(4, nlohmann::ordered_json::object(), 10000);
        ASSERT_TRUE(items.has_value());
        EXPECT_FALSE((*items)["items"].empty()) << items->dump();
    }

    // Every system call of a group of systemd's system-call filter, its nested
    // groups expanded.
    static std::set<std::string> SyscallGroup(const std::string& group) {
        std::string output;
        runCommand("systemd-analyze syscall-filter " + group, output);
        std::set<std::string> names;
        std::istringstream lines(output);
        std::string line;
        std::getline(lines, line);  // the group's own name
        while (std::getline(lines, line)) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#')
                continue;
            const std::string name = line.substr(first);
            if (name[0] == '@') {
                const std::set<std::string> nested = SyscallGroup(name);
                names.insert(nested.begin(), nested.end());
            } else {
                names.insert(name);
            }
        }
        return names;
    }

    fs::path bin, work;
    std::string adminPassword;
};

// The body of an HTTP/1.0 GET on the loopback, headers included.
std::string HttpGet(uint16_t port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, n);
        }
    }
    close(fd);
    return response;
}

bool HasCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(InstalledTree, InstalledServerRunsFromTheInstalledTree) {
    const uint16_t port = korvane::test::FreePort();
    Install(dir, port);
    if (HasFatalFailure())
        return;
    FILE* out = nullptr;
    const pid_t pid =
        startProgram(bin / "korvane-server", {}, {"KORVANE_WORKDIR=" + work.string()}, out);
    std::string seen;
    const bool listening = waitForLine(out, "listening on 127.0.0.1:" + std::to_string(port), seen);
    EXPECT_TRUE(listening) << seen;
    if (listening)
        Serve(port);
    kill(pid, listening ? SIGTERM : SIGKILL);
    seen += readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0) << seen;
    // What the server writes stays in the work directory.
    EXPECT_TRUE(fs::exists(work / "log")) << seen;
    EXPECT_TRUE(fs::exists(work / "korvane.lock"));
    EXPECT_FALSE(fs::exists(bin / "log"));
    EXPECT_EQ(seen.find("cannot be read"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("is not a key of"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("is not a section"), std::string::npos) << seen;
}

// The unit's SystemCallFilter, checked without systemd: the server, run as a
// service account under strace while it serves a login, the reference data
// and the status page, makes no call outside @system-service but
// @privileged and @resources.
TEST_F(InstalledTree, InstalledServerMakesOnlyTheSystemCallsItsUnitAllows) {
    if (!HasCommand("strace") || !HasCommand("systemd-analyze"))
        GTEST_SKIP() << "strace or systemd-analyze is missing: the system calls are not checked";
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: the server cannot be run as a service account";
    const std::string account = korvane::test::SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    const uint16_t port = korvane::test::FreePort(), statusPort = korvane::test::FreePort();
    Install(dir, port, "", true, statusPort);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(adminPassword.empty());
    const passwd* owner = getpwnam(account.c_str());
    ASSERT_NE(owner, nullptr);
    for (const fs::path& path : {dir, work, work / "korvane.db", work / "Ostrel.udl"})
        ASSERT_EQ(chown(path.c_str(), owner->pw_uid, owner->pw_gid), 0) << path;

    const fs::path trace = dir / "trace.txt";
    FILE* out = nullptr;
    const pid_t pid = startProgram("/usr/bin/env",
                                   {"strace", "-f", "-qq", "-u", account, "-o", trace.string(),
                                    (bin / "korvane-server").string()},
                                   {"KORVANE_WORKDIR=" + work.string()}, out);
    std::string seen;
    const bool listening = waitForLine(out, "listening on 127.0.0.1:" + std::to_string(port), seen);
    if (!listening) {
        kill(pid, SIGKILL);
        fclose(out);
        exitCode(pid);
        GTEST_SKIP() << "the server could not be run under strace here (no ptrace?): " << seen;
    }
    Serve(port, adminPassword);
    const std::string page = HttpGet(statusPort, "/metrics");
    EXPECT_NE(page.find("korvane_database_up 1"), std::string::npos) << page;
    // The server, not strace: strace would leave it running, detached.
    const pid_t server = std::atoi(ReadFile(work / "korvane.lock").c_str());
    ASSERT_GT(server, 0);
    kill(server, SIGTERM);
    seen += readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0) << seen;

    std::set<std::string> allowed = SyscallGroup("@system-service");
    for (const char* refused : {"@privileged", "@resources"})
        for (const std::string& name : SyscallGroup(refused)) allowed.erase(name);
    ASSERT_FALSE(allowed.empty());
    std::ifstream in(trace);
    std::set<std::string> outside;
    int calls = 0;
    for (std::string line; std::getline(in, line);) {
        // "1234  openat(AT_FDCWD, …) = 3"; resumed and signal lines name no call.
        std::istringstream words(line);
        std::string tracedPid, call;
        words >> tracedPid;
        std::getline(words, call, '(');
        call.erase(0, call.find_first_not_of(' '));
        if (call.empty() ||
            call.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            continue;
        ++calls;
        if (!allowed.count(call))
            outside.insert(call);
    }
    EXPECT_GT(calls, 100) << seen;
    std::string names;
    for (const std::string& name : outside) names += " " + name;
    EXPECT_TRUE(outside.empty()) << "system calls the unit refuses:" << names;
}

// The unit as systemd runs it, every restriction in force: where a system
// manager runs, the installed server is started as a transient unit with the
// [Service] lines -install wrote and serves a login.
TEST_F(InstalledTree, InstalledServerRunsUnderItsUnitsRestrictions) {
    std::string output;
    if (!HasCommand("systemd-run") ||
        runCommand("systemd-run --quiet --wait --collect true", output) != 0)
        GTEST_SKIP() << "no running systemd to start a transient unit (" << output
                     << "): the server was not started under the unit's restrictions; "
                        "InstalledServerMakesOnlyTheSystemCallsItsUnitAllows checks its "
                        "system-call filter without it";
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: systemd-run cannot start a system unit";
    // Outside /tmp, /home and /root, which the unit hides from the service.
    const fs::path root = fs::path(KORVANE_BINARY_DIR) / ("unit-run-" + std::to_string(getpid()));
    for (const char* hidden : {"/tmp/", "/var/tmp/", "/home/", "/root/"})
        if (root.string().rfind(hidden, 0) == 0)
            GTEST_SKIP() << "the build tree lies below " << hidden << ", which the unit hides";
    fs::remove_all(root);
    struct Cleanup {
        fs::path root;
        ~Cleanup() { fs::remove_all(root); }
    } cleanup{root};
    const std::string account = korvane::test::SomeServiceAccount();
    const uint16_t port = korvane::test::FreePort();
    Install(root, port, "[Setting]\nServiceUser=" + account + "\n", true);
    if (HasFatalFailure())
        return;
    const passwd* owner = getpwnam(account.c_str());
    ASSERT_NE(owner, nullptr);
    for (const fs::path& path : {work, work / "korvane.db", work / "Ostrel.udl"})
        ASSERT_EQ(chown(path.c_str(), owner->pw_uid, owner->pw_gid), 0) << path;
    fs::create_directories(root / "units");
    ASSERT_EQ(runProgram(bin / "korvane-server", {"-install", "korvane-e2e"},
                         {"KORVANE_WORKDIR=" + work.string(),
                          "KORVANE_SYSTEMD_DIR=" + (root / "units").string()},
                         output),
              0)
        << output;
    const std::string unitText = ReadFile(root / "units/korvane-e2e.service");
    const std::string unit = "korvane-e2e-" + std::to_string(getpid());
    std::vector<std::string> args{"--wait", "--collect", "--unit=" + unit};
    bool inService = false;
    std::istringstream lines(unitText);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0)
            inService = line == "[Service]";
        else if (inService && !line.empty() && line.rfind("Type=", 0) != 0 &&
                 line.rfind("ExecStart=", 0) != 0 && line.rfind("Restart", 0) != 0)
            args.push_back("--property=" + line);
    }
    args.push_back((bin / "korvane-server").string());
    args.push_back("-service");
    FILE* out = nullptr;
    const pid_t pid = startProgram(
        "/usr/bin/env",
        [&] {
            std::vector<std::string> all{"systemd-run"};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(),
        {}, out);
    bool served = false;
    for (int i = 0; i < 100 && !served; ++i) {
        cli::KorvaneClient probe;
        served = probe.connect("127.0.0.1", port, 200);
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served) << unitText;
    if (served)
        Serve(port, adminPassword);
    runCommand("systemctl stop " + unit, output);
    const std::string seen = readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0) << seen << unitText;
    runCommand("journalctl -u " + unit + " --no-pager", output);
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
}

}  // namespace
