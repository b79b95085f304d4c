#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ServerProcess.h"
#include "host/ServiceUnit.h"
#include "host/Version.h"

namespace fs = std::filesystem;
using korvane::test::SomeServiceAccount;

namespace {

// The path is empty when the directory could not be made, so a test asserts on it first; joining a
// name to an empty path would give one relative to the current directory.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "korvane-unit-XXXXXX").string();
        // mkdtemp writes the final name over the X's in pattern itself, so pattern holds the real
        // path once the call succeeds.
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

TEST(ServiceUnit, UnitNameRule) {
    struct Case {
        const char* service;
        const char* unit;
    } cases[] = {
        {"Other", "Other"},      {"Korvane Server", "Korvane-Server"},
        {"a/b c\td", "a-b-c-d"}, {"svc_1.main:x", "svc_1.main:x"},
        {"", "korvane-server"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::UnitName(c.service), c.unit) << c.service;
}

TEST(ServiceUnit, UnitFileRunsAsItsUserWithTheFileSystemReadOnlyButTheWorkDirectory) {
    struct Case {
        host::ServiceUnit unit;
        std::vector<std::string> lines;  // each a whole line of the file
        std::vector<std::string> absent;
    } cases[] = {
        {{"Other", "/opt/korvane/korvane-server", "/opt/korvane", "/opt/korvane", "korvane",
          "korvane"},
         {"Description=Other",
          "ExecStart=/opt/korvane/korvane-server -service",
          "WorkingDirectory=/opt/korvane",
          "User=korvane",
          "Group=korvane",
          "NoNewPrivileges=yes",
          "ProtectSystem=strict",
          "ProtectHome=yes",
          "PrivateTmp=yes",
          "ReadWritePaths=/opt/korvane",
          "Restart=on-failure",
          "RestartPreventExitStatus=2",
          "LimitNOFILE=65536",
          "TimeoutStopSec=30",
          "CapabilityBoundingSet=",
          "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX",
          "MemoryDenyWriteExecute=yes",
          "SystemCallFilter=@system-service",
          "SystemCallArchitectures=native",
          "UMask=0077"},
         {"Environment=KORVANE_WORKDIR=/opt/korvane"}},
        // The executable's directory stays read-only but for the page file.
        {{"Korvane Server", "/opt/korvane/bin/korvane-server", "/opt/korvane/bin",
          "/var/lib/korvane", "svc", "staff"},
         {"ExecStart=/opt/korvane/bin/korvane-server -service", "WorkingDirectory=/var/lib/korvane",
          "Environment=KORVANE_WORKDIR=/var/lib/korvane", "User=svc", "Group=staff",
          "ReadWritePaths=/var/lib/korvane -/opt/korvane/bin/PrintHtml.txt"},
         {}},
        {{"100% Up", "/opt/my dir/korvane-server", "/opt/my dir", "/srv/work 1", "k", "k"},
         {"Description=100%% Up", "ExecStart=\"/opt/my dir/korvane-server\" -service",
          "WorkingDirectory=/srv/work 1", "Environment=\"KORVANE_WORKDIR=/srv/work 1\"",
          "ReadWritePaths=\"/srv/work 1\" \"-/opt/my dir/PrintHtml.txt\""},
         {}},
    };
    for (const Case& c : cases) {
        const std::string text = "\n" + UnitFileText(c.unit);
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << text;
        for (const std::string& line : c.absent)
            EXPECT_EQ(text.find("\n" + line + "\n"), std::string::npos) << line << text;
    }
}

TEST(ServiceUnit, AccountIsTheServiceUserOrTheWorkDirectorysOwnerButNeverRootUnasked) {
    TempDir work;
    ASSERT_FALSE(work.path.empty());
    std::string user, group, error;

    EXPECT_FALSE(
        host::ResolveServiceAccount("", (work.path / "missing").string(), user, group, error));
    EXPECT_NE(error.find("is missing"), std::string::npos) << error;

    EXPECT_FALSE(
        host::ResolveServiceAccount("no-such-korvane-user", work.path, user, group, error));
    EXPECT_NE(error.find("there is no user \"no-such-korvane-user\""), std::string::npos) << error;

    ASSERT_TRUE(host::ResolveServiceAccount("root", work.path, user, group, error)) << error;
    EXPECT_EQ(user, "root");

    const std::string account = SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    ASSERT_TRUE(host::ResolveServiceAccount(account, work.path, user, group, error)) << error;
    EXPECT_EQ(user, account);

    if (geteuid() != 0) {
        // The directory is the test user's own.
        ASSERT_TRUE(host::ResolveServiceAccount("", work.path, user, group, error)) << error;
        EXPECT_EQ(user, getpwuid(geteuid())->pw_name);
        return;
    }
    EXPECT_FALSE(host::ResolveServiceAccount("", work.path, user, group, error));
    EXPECT_NE(error.find("would run as root"), std::string::npos) << error;
    const passwd* owner = getpwnam(account.c_str());
    ASSERT_EQ(chown(work.path.c_str(), owner->pw_uid, owner->pw_gid), 0);
    ASSERT_TRUE(host::ResolveServiceAccount("", work.path, user, group, error)) << error;
    EXPECT_EQ(user, account);
}

TEST(ServiceUnit, SystemdAcceptsTheUnitFile) {
    if (std::system("systemd-analyze --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no systemd-analyze on this machine";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string account = SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    for (const fs::path& exeDir : {dir.path / "bin", dir.path / "my bin"}) {
        fs::create_directories(exeDir);
        fs::copy_file(fs::path(KORVANE_BINARY_DIR) / "src/host/korvane-server",
                      exeDir / "korvane-server", fs::copy_options::overwrite_existing);
        for (const fs::path& work : {exeDir, dir.path / "work 100%"}) {
            fs::create_directories(work);
            const host::ServiceUnit unit{"Korvane Server", (exeDir / "korvane-server").string(),
                                         exeDir.string(),  work.string(),
                                         account,          account};
            const fs::path file = dir.path / "Korvane-Server.service";
            std::ofstream(file, std::ios::trunc) << UnitFileText(unit);
            const std::string command = "systemd-analyze verify '" + file.string() + "' 2>&1";
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string output;
            char buf[4096];
            while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
            EXPECT_EQ(pclose(pipe), 0) << output;
            // Complaints about the file name it; others are the machine's.
            EXPECT_EQ(output.find(file.filename().string()), std::string::npos)
                << UnitFileText(unit) << output;
        }
    }
}

// The output and exit status of a shell command.
int RunShell(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    output.clear();
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServiceUnit, SystemdRatesTheUnitsExposureAtMostTwo) {
    std::string output;
    if (RunShell("systemd-analyze security --help 2>&1", output) != 0 ||
        output.find("--offline") == std::string::npos)
        GTEST_SKIP() << "no systemd-analyze with security --offline on this machine";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string account = SomeServiceAccount();
    ASSERT_FALSE(account.empty());
    const fs::path bin = dir.path / "bin", work = dir.path / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    const host::ServiceUnit unit{"Korvane Server", (bin / "korvane-server").string(),
                                 bin.string(),     work.string(),
                                 account,          account};
    const fs::path file = dir.path / "Korvane-Server.service";
    std::ofstream(file) << UnitFileText(unit);
    RunShell("systemd-analyze security --offline=yes --no-pager '" + file.string() + "' 2>&1",
             output);
    // "→ Overall exposure level for Korvane-Server.service: 1.3 OK 🙂"
    const std::string mark = "Overall exposure level for Korvane-Server.service: ";
    const std::size_t at = output.find(mark);
    ASSERT_NE(at, std::string::npos) << output;
    const double exposure = std::stod(output.substr(at + mark.size()));
    EXPECT_LE(exposure, 2.0) << output;
}

TEST(Version, BuildStampInTheCLibraryDateForm) {
    EXPECT_EQ(host::BuildStampFrom("Jun 27 2022", "09:55:21"), "Mon Jun 27 09:55:21 2022");
    EXPECT_EQ(host::BuildStampFrom("Feb  1 2024", "00:00:00"), "Thu Feb  1 00:00:00 2024");
    EXPECT_EQ(host::BuildStampFrom("??? ?? ????", "??:??:??"), "??? ?? ???? ??:??:??");
    EXPECT_EQ(host::VersionText().rfind("1.0.0-", 0), 0u);
}

}  // namespace
