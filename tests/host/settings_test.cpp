#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <ini.h>
#include <unistd.h>

#include "host/ServerOptions.h"
#include "host/Settings.h"
#include "mox/Log.h"

namespace {

TEST(Settings, IniPathRule) {
    struct Case {
        const char* executable;
        const char* ini;
    } cases[] = {
        {"/opt/korvane/korvane-server", "/opt/korvane/korvane-server.ini"},
        {"/opt/korvane/Svc.exe", "/opt/korvane/Svc.ini"},
        {"/opt/korvane.1/korvane-server", "/opt/korvane.1/korvane-server.ini"},
        {"/opt/a.b/server.v2.bin", "/opt/a.b/server.v2.ini"},
        {"/srv/.hidden", "/srv/.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::IniPathFor(c.executable), c.ini) << c.executable;
}

TEST(Settings, DataLinkPathRule) {
    struct Case {
        const char* value;
        const char* path;
    } cases[] = {
        {"", "/srv/run/Ostrel.udl"},
        {"live.udl", "/srv/run/live.udl"},
        {"sub/live.udl", "/srv/run/sub/live.udl"},
        {"/etc/korvane/live.udl", "/etc/korvane/live.udl"},
        {"D:\\db\\live.udl", "D:\\db\\live.udl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::DataLinkPathFor(c.value, "/srv/run"), c.path) << c.value;
}

class IniLookup : public ::testing::Test {
protected:
    // One file per test process: ctest runs tests side by side.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("korvane_settings_" + std::to_string(getpid()) + ".ini"))
                           .string();

    // Replaces the whole content. The unnamed stream is closed at the end of the statement, so a
    // read straight after it sees the full text.
    void write(const std::string& content) { std::ofstream(path, std::ios::trunc) << content; }
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(IniLookup, StockCorrectionsAreEveryKeyOfTheirSection) {
    write(
        "[Sms]\n"
        "SignName=x\n"
        "[stockcorrections]\n"
        "I-CUP=-2\n"
        "杯盖 = \"3\"\n"
        "i-cup=5\n"
        "I-BAG=12abc\n");
    const stock::StockCorrections expected{{"I-CUP", -2}, {"杯盖", 3}, {"I-BAG", 12}};
    EXPECT_EQ(expected, host::ReadSettings(path).stockCorrections);
    write("[StockCorrections]\n");
    EXPECT_TRUE(host::ReadSettings(path).stockCorrections.empty());
    std::filesystem::remove(path);
    EXPECT_TRUE(host::ReadSettings(path).stockCorrections.empty());
}

TEST_F(IniLookup, TextAndIntegerLookups) {
    std::string longValue;
    for (int i = 0; i < 300; ++i) longValue += "库";  // 3 bytes each
    write(
        "; comment\n"
        "[setting]\n"
        "SERVERNAME = Night Shift\n"
        "[Korvane Server]\n"
        "IP=\n"
        "Port=70000\n"
        "Quoted=\"a b\"\n"
        "Semicolon=a;b\n"
        "[Database]\n"
        "ReattemptTime=-3\n"
        "MaxOfRecvCmdQueue=12abc\n"
        "Ostrel=many;words\n"
        "Bad=abc\n"
        "Long=" +
        longValue + "\n");

    struct TextCase {
        const char* section;
        const char* key;
        const char* expected;
    } texts[] = {
        {"Setting", "ServerName", "Night Shift"},  // names without regard to case
        {"Korvane Server", "IP", ""},              // present but empty
        {"Korvane Server", "Quoted", "a b"},
        {"Korvane Server", "Semicolon", "a;b"},
        {"Korvane Server", "Missing", "default"},
        {"NoSuchSection", "IP", "default"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(host::ReadIniStringFrom(path, c.section, c.key, "default"), c.expected) << c.key;

    mox::String_T cut = host::ReadIniStringFrom(path, "Database", "Long", "");
    EXPECT_EQ(cut.codePointLength(), 258u);
    EXPECT_EQ(cut, longValue.substr(0, 258 * 3));

    struct IntCase {
        const char* section;
        const char* key;
        int expected;
    } ints[] = {
        {"Korvane Server", "Port", 70000},     {"Database", "ReattemptTime", -3},
        {"Database", "MaxOfRecvCmdQueue", 12}, {"Database", "Bad", 0},
        {"Database", "Missing", 77},           {"Nowhere", "Port", 77},
    };
    for (const auto& c : ints)
        EXPECT_EQ(host::ReadIniIntFrom(path, c.section, c.key, 77), c.expected) << c.key;
    const auto net = NetOptionsFrom(host::ReadSettings(path));
    EXPECT_EQ(net.port, 4464);
    EXPECT_EQ(net.address, host::HostName());  // IP present but empty
    EXPECT_EQ(net.receiveBound, 12);
    EXPECT_EQ(DbOptionsFrom(host::ReadSettings(path), "/srv/run").reattemptMilliseconds,
              static_cast<uint32_t>(-3));
    EXPECT_EQ(DbOptionsFrom(host::ReadSettings(path), "/srv/run").dataLinkPath,
              "/srv/run/many;words");
}

TEST_F(IniLookup, StatementTimeOut) {
    struct Case {
        const char* ini;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", 30000},
        {"[Database]\nStatementTimeoutMs=500\n", 500},
        {"[Database]\nStatementTimeoutMs=0\n", 0},
        {"[Database]\nStatementTimeoutMs=-5\n", 0},
    };
    for (const auto& c : cases) {
        write(c.ini);
        EXPECT_EQ(DbOptionsFrom(host::ReadSettings(path), "/srv/run").statementTimeoutMilliseconds,
                  c.expected)
            << c.ini;
    }
}

TEST_F(IniLookup, FailedLoginDelay) {
    struct Case {
        const char* ini;
        long long firstDelayMs;
    };
    const Case cases[] = {
        {"", 1000},
        {"[Korvane Server]\nFailedLoginDelayMs=250\n", 250},
        {"[Korvane Server]\nFailedLoginDelayMs=0\n", 1000},
        {"[Korvane Server]\nFailedLoginDelayMs=-5\n", 1000},
    };
    for (const auto& c : cases) {
        write(c.ini);
        const core::LoginThrottleOptions options =
            LoginThrottleOptionsFrom(host::ReadSettings(path));
        EXPECT_EQ(options.firstDelay.count(), c.firstDelayMs) << c.ini;
        EXPECT_EQ(options.maxDelay, std::chrono::seconds(60)) << c.ini;
    }
}

TEST_F(IniLookup, ListeningAddressAndPort) {
    write("[Korvane Server]\nIP=127.0.0.1\nPort=65536\nMaxFrameBytes=0\n");
    auto net = NetOptionsFrom(host::ReadSettings(path));
    EXPECT_EQ(net.address, "127.0.0.1");
    EXPECT_EQ(net.port, 0);
    EXPECT_EQ(net.limits.maxFrameBytes, protocol::wire::kDefaultMaxFrameBytes);
    write("[Korvane Server]\nMaxFrameBytes=1024\n");
    net = NetOptionsFrom(host::ReadSettings(path));
    EXPECT_EQ(net.address, host::HostName());
    EXPECT_EQ(net.port, 8081);
    EXPECT_EQ(net.limits.maxFrameBytes, 1024u);
}

TEST_F(IniLookup, LogLimits) {
    struct Case {
        const char* ini;
        int keepDays;
        uint64_t maxFileBytes;
    } cases[] = {
        {"", 30, 1024ull << 20},
        {"[Log]\nKeepDays=7\nMaxFileMegabytes=2\n", 7, 2ull << 20},
        {"[log]\nkeepdays=0\nmaxfilemegabytes=0\n", 0, UINT64_MAX},
        {"[Log]\nMaxFileMegabytes=-5\n", 30, UINT64_MAX},
        {"[Log]\nMaxFileMegabytes=4096\n", 30, 4096ull << 20},
    };
    for (const Case& c : cases) {
        write(c.ini);
        const auto log = LogOptionsFrom(host::ReadSettings(path), "/srv/run");
        EXPECT_EQ(log.directory, "/srv/run/log") << c.ini;
        EXPECT_EQ(log.keepDays, c.keepDays) << c.ini;
        EXPECT_EQ(log.maxFileBytes, c.maxFileBytes) << c.ini;
    }
}

TEST(Settings, FrameLimitSettingMustBePositive) {
    std::vector<std::string> warnings;
    mox::Log::setObserver([&](mox::Log::Level level, const std::string& text) {
        if (level == mox::Log::Level::Warning)
            warnings.push_back(text);
    });
    EXPECT_EQ(host::FrameLimitFromSetting(1024), 1024u);
    EXPECT_EQ(host::FrameLimitFromSetting(0), protocol::wire::kDefaultMaxFrameBytes);
    EXPECT_EQ(host::FrameLimitFromSetting(-1), protocol::wire::kDefaultMaxFrameBytes);
    mox::Log::setObserver({});
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) {
                                return w.find("MaxFrameBytes -1 is not a positive number") !=
                                       std::string::npos;
                            }),
              1);
}

TEST_F(IniLookup, DefaultsAreWhatAMissingFileGives) {
    EXPECT_EQ(host::DefaultSettings(), host::ReadSettings("/nonexistent/x.ini"));
    EXPECT_EQ(host::SettingDefaults::maxFrameBytesBeforeLogin, 65536);
    EXPECT_EQ(std::string(host::SettingDefaults::ostrel), "Ostrel.udl");
}

TEST_F(IniLookup, MissingFileGivesDefaults) {
    const host::ServerSettings settings = host::ReadSettings("/nonexistent/x.ini");
    EXPECT_EQ(settings.serverName, "Korvane Server");
    EXPECT_EQ(settings.ostrel, "Ostrel.udl");
    EXPECT_EQ(settings.reattemptTime, 60000);
    EXPECT_EQ(settings.maxOfRecvCmdQueue, 500);
    EXPECT_EQ(settings.mnsEndpoint, "");
    const auto net = NetOptionsFrom(settings);
    EXPECT_EQ(net.port, 8081);
    EXPECT_EQ(net.address, host::HostName());
    EXPECT_EQ(net.limits.maxFrameBytes, 20971520u);
    EXPECT_EQ(
        host::ReadIniStringFrom("/nonexistent/x.ini", "Setting", "ServerName", "Korvane Server"),
        "Korvane Server");
    EXPECT_EQ(host::ReadIniIntFrom("/nonexistent/x.ini", "Korvane Server", "Port", 8081), 8081);
}

TEST_F(IniLookup, EveryUnreadableLineIsToldWithItsNumber) {
    write(
        "; comment\n"
        "[Setting\n"
        "ServerName=A\n"
        "\n"
        "[Korvane Server]\n"
        "Port 8081\n"
        "  # indented comment\n"
        "IP=127.0.0.1\r\n"
        "[Log] trailing text\n"
        "   [Database\n");
    const std::vector<host::IniLineProblem> problems = host::UnreadableIniLines(path);
    struct Case {
        int line;
        const char* reasonStart;
    } expected[] = {
        {2, "a section header without \"]\""},
        {6, "no \"=\""},
        {10, "a section header without \"]\""},
    };
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_EQ(std::string(problems[i].reason).rfind(expected[i].reasonStart, 0), 0u)
            << problems[i].reason;
    }
    // The reader itself names the first of them.
    EXPECT_EQ(
        ini_parse(
            path.c_str(), [](void*, const char*, const char*, const char*) { return 1; }, nullptr),
        problems.front().line);
    write("[Setting]\nServerName=A\n");
    EXPECT_TRUE(host::UnreadableIniLines(path).empty());
    EXPECT_TRUE(host::UnreadableIniLines("/nonexistent/x.ini").empty());
}

TEST_F(IniLookup, APortOutsideItsRangeIsRefusedWithTheValueWritten) {
    struct Case {
        const char* ini;
        const char* refusal;  // nullptr: none
    } cases[] = {
        {"[Korvane Server]\nPort=abc\n", "[Korvane Server] Port=abc is not a TCP port"},
        {"[Korvane Server]\nPort=0\n", "[Korvane Server] Port=0 is not a TCP port"},
        {"[Korvane Server]\nPort=65536\n", "[Korvane Server] Port=65536 is not a TCP port"},
        {"[Korvane Server]\nPort=70000\n", "[Korvane Server] Port=70000 is not a TCP port"},
        {"[Korvane Server]\nPort=-1\n", "[Korvane Server] Port=-1 is not a TCP port"},
        {"[Korvane Server]\nPort=99999999999\n", "[Korvane Server] Port=99999999999 is not"},
        {"[Korvane Server]\nPort=\n", "[Korvane Server] Port= is not a TCP port"},
        {"[Korvane Server]\nPort=65535\n", nullptr},
        {"[Korvane Server]\nPort=1\n", nullptr},
        {"[Korvane Server]\nPort=8082x\n", nullptr},
        {"[Korvane Server]\nIP=127.0.0.1\n", nullptr},
        // The status page: 0 or nothing is off, a text that is no number a mistake.
        {"[Status]\nPort=abc\n", "[Status] Port=abc is not a TCP port"},
        {"[Status]\nPort=70000\n", "[Status] Port=70000 is not a TCP port"},
        {"[Status]\nPort=-5\n", "[Status] Port=-5 is not a TCP port"},
        {"[Status]\nPort=0\n", nullptr},
        {"[Status]\nPort=\n", nullptr},
        {"[Status]\nPort=\"8082\"\n", nullptr},
        {"[Status]\nPort=65535\n", nullptr},
    };
    for (const Case& c : cases) {
        write(c.ini);
        const std::vector<std::string> refused = RefusedSettings(host::ReadSettings(path), path);
        if (!c.refusal) {
            EXPECT_TRUE(refused.empty()) << c.ini << (refused.empty() ? "" : refused[0]);
            continue;
        }
        ASSERT_EQ(refused.size(), 1u) << c.ini;
        EXPECT_EQ(refused[0].rfind(c.refusal, 0), 0u) << refused[0];
    }
}

TEST_F(IniLookup, AFolderOrAnUnreadableFileIsRefusedAndAMissingOneIsNot) {
    const std::filesystem::path folder = path + ".d";
    std::filesystem::create_directory(folder);
    // Read as settings, a folder gives every default instead of stopping the process.
    const host::ServerSettings settings = host::ReadSettings(folder.string());
    EXPECT_EQ(settings.listenPort, 8081);
    EXPECT_TRUE(host::UnreadableIniLines(folder.string()).empty());
    EXPECT_TRUE(host::UnknownIniSettings(folder.string()).empty());
    const std::vector<std::string> refused = RefusedSettings(settings, folder.string());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], "the settings file " + folder.string() +
                              " cannot be read (Is a directory); the server does not start "
                              "without its settings");
    EXPECT_EQ(host::UnreadableIniFile(folder.string()),
              "the settings file " + folder.string() + " cannot be read (Is a directory)");
    std::filesystem::remove(folder);

    write("[Korvane Server]\nPort=8081\n");
    EXPECT_EQ(host::UnreadableIniFile(path), "");
    EXPECT_EQ(host::UnreadableIniFile("/nonexistent/x.ini"), "");
    EXPECT_TRUE(
        RefusedSettings(host::ReadSettings("/nonexistent/x.ini"), "/nonexistent/x.ini").empty());
    if (geteuid() != 0) {  // root reads any file
        std::filesystem::permissions(path, std::filesystem::perms::none);
        EXPECT_NE(host::UnreadableIniFile(path).find("cannot be read (Permission denied)"),
                  std::string::npos);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
}

TEST_F(IniLookup, SectionsAndKeysTheServerDoesNotReadAreToldWithTheirLine) {
    const std::string text =
        "\xEF\xBB\xBF[korvane server]\n"  // 1: names compare without case
        "Prot=18281\n"                    // 2
        "port=8081\n"                     // 3
        "; Porto=1\n"                     // 4: a comment
        "[Sms]\r\n"                       // 5
        "SignName=x\r\n"                  // 6
        "Sign Name=x\r\n"                 // 7
        "[StockCorrections]\n"            // 8: any item name is a key
        "杯子=3\n"                        // 9
        "[Smss]\n"                        // 10: told once, not its keys
        "MnsEndpoint=x\n"                 // 11
        "Other=y\n"                       // 12
        "[Log\n"                          // 13: unreadable; the keys count to [Smss]
        "KeepDays=3\n"                    // 14
        "[Log]\n"                         // 15
        "KeepDays=3\n"                    // 16
        "Keepdays 3\n";                   // 17: unreadable, told elsewhere
    write(text);
    struct Case {
        int line;
        const char* reason;
    } expected[] = {
        {2,
         "Prot is not a key of [korvane server] that the server reads (see the settings table); "
         "it is ignored"},
        {7,
         "Sign Name is not a key of [Sms] that the server reads (see the settings table); it "
         "is ignored"},
        {10, "[Smss] is not a section the server reads; its keys are ignored"},
    };
    for (const auto& problems :
         {host::UnknownIniSettings(path), host::UnknownIniSettingsIn(text)}) {
        ASSERT_EQ(problems.size(), std::size(expected));
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, expected[i].line);
            EXPECT_EQ(problems[i].reason, expected[i].reason);
        }
    }
    const std::vector<host::IniLineProblem> before =
        host::UnknownIniSettingsIn("ServerName=x\n[Setting]\n");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].line, 1);
    EXPECT_EQ(before[0].reason, "ServerName stands before any section header; it is ignored");
    // The example file names only what the server reads.
    EXPECT_TRUE(
        host::UnknownIniSettings(std::string(KORVANE_SOURCE_DIR) + "/config/korvane-server.ini")
            .empty());
}

TEST(Settings, TextMessagesNeedEveryKeyOfTheirAccount) {
    host::ServerSettings settings = host::ReadSettings("/nonexistent/x.ini");
    EXPECT_EQ(MissingSmsSettings(settings),
              "MnsEndpoint, MnsAccessKeyId, MnsAccessKeySecret, SignName, MnsMessageNamespace are");
    settings.mnsEndpoint = "https://x.mns.example";
    settings.mnsAccessKeyId = "id";
    settings.mnsAccessKeySecret = "secret";
    settings.signName = "科瓦纳";
    EXPECT_EQ(MissingSmsSettings(settings), "MnsMessageNamespace is");
    settings.mnsMessageNamespace = "http://mns.example/doc/v1/";
    EXPECT_EQ(MissingSmsSettings(settings), "");
}

// The lookups over a text in memory are those over a file of the same bytes,
// whatever the bytes: a NUL inside a line, a line longer than any buffer, no
// newline at the end, a BOM.
TEST_F(IniLookup, TextReadsLikeAFileOfTheSameBytes) {
    const std::string longLine = "[Database]\nOstrel=" + std::string(5000, 'x') + "\n";
    const std::string contents[] = {
        "",
        "[Setting]\nServerName=Night",
        std::string("[Setting]\nServerName=Ni\0ght\n[Database]\nReattemptTime=7\n", 55),
        longLine + "[Korvane Server]\nPort=12\n",
        "\xEF\xBB\xBF[Korvane Server]\r\nPort = 99\r\n[StockCorrections]\r\nA=1\r\nb=-2\r\n",
    };
    for (const std::string& content : contents) {
        write(content);
        SCOPED_TRACE(content.substr(0, 40));
        EXPECT_EQ(host::ReadIniStringIn(content, "Setting", "ServerName", "d"),
                  host::ReadIniStringFrom(path, "Setting", "ServerName", "d"));
        EXPECT_EQ(host::ReadIniStringIn(content, "Database", "Ostrel", "d"),
                  host::ReadIniStringFrom(path, "Database", "Ostrel", "d"));
        EXPECT_EQ(host::ReadIniIntIn(content, "Korvane Server", "Port", 5),
                  host::ReadIniIntFrom(path, "Korvane Server", "Port", 5));
        EXPECT_EQ(host::ReadIniIntIn(content, "Database", "ReattemptTime", 5),
                  host::ReadIniIntFrom(path, "Database", "ReattemptTime", 5));
        EXPECT_EQ(host::ReadIniIntSectionIn(content, "StockCorrections"),
                  host::ReadIniIntSectionFrom(path, "StockCorrections"));
    }
    EXPECT_EQ(host::ReadIniStringIn(contents[1], "Setting", "ServerName", "d"), "Night");
    EXPECT_EQ(host::ReadIniStringIn(contents[2], "Setting", "ServerName", "d"), "Ni");
    EXPECT_EQ(host::ReadIniIntIn(contents[2], "Database", "ReattemptTime", 5), 7);
    EXPECT_EQ(host::ReadIniIntIn(contents[3], "Korvane Server", "Port", 5), 12);
    EXPECT_EQ(host::ReadIniIntIn(contents[4], "Korvane Server", "Port", 5), 99);
}

// The settings table of README.md, one string per row as written there.
std::vector<std::string> ReadmeSettingRows() {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/README.md");
    std::vector<std::string> rows;
    bool inSection = false;
    // Rows count when they begin with a bar, a blank and a backtick; a title row in plain words or
    // a row of dashes does not begin so.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0)  // any heading ends the section
            inSection = line == "### Settings";
        else if (inSection && line.rfind("| `", 0) == 0)
            rows.push_back(line);
    }
    return rows;
}

TEST(Settings, ReadmeTableIsTheListOfSettings) {
    std::vector<std::string> expected;
    for (const host::SettingInfo& s : host::AllSettings()) {
        const std::string shown = *s.defaultValue ? s.defaultValue : "(none)";
        expected.push_back(std::string("| `") + s.section + "` | `" + s.key + "` | " + s.type +
                           " | " + shown + " | " + s.meaning + " |");
    }
    EXPECT_EQ(ReadmeSettingRows(), expected);
}

TEST(Settings, ListTypesAndDefaultsAreThoseTheReaderUses) {
    struct Case {
        const char* section;
        const char* key;
        const char* type;
        const char* defaultValue;
    } cases[] = {
        {"Setting", "ServerName", "text", "Korvane Server"},
        {"Korvane Server", "IP", "text", ""},
        {"Korvane Server", "Port", "integer", "8081"},
        {"Korvane Server", "MaxFrameBytes", "integer", "20971520"},
        {"Database", "Ostrel", "text", "Ostrel.udl"},
        {"Status", "Address", "text", "127.0.0.1"},
        {"Status", "Port", "integer", "0"},
    };
    for (const Case& c : cases) {
        const host::SettingInfo* found = nullptr;
        for (const host::SettingInfo& s : host::AllSettings())
            if (std::string(s.section) == c.section && std::string(s.key) == c.key)
                found = &s;
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_STREQ(found->type, c.type) << c.key;
        EXPECT_STREQ(found->defaultValue, c.defaultValue) << c.key;
    }
}

TEST(Settings, TableNamesEverySettingOnce) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& s : host::AllSettings())
        EXPECT_TRUE(seen.insert({s.section, s.key}).second) << s.section << "/" << s.key;
    for (auto [section, key] : {std::pair{"Setting", "ServerName"},
                                {"Korvane Server", "IP"},
                                {"Korvane Server", "Port"},
                                {"Database", "MaxOfRecvCmdQueue"},
                                {"Database", "ReattemptTime"},
                                {"Database", "Ostrel"}})
        EXPECT_TRUE(seen.count({section, key})) << section << "/" << key;
}

}  // namespace
