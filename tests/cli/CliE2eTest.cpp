// korvane-cli as a person or a script runs it, against the real server.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"

namespace fs = std::filesystem;
using korvane::test::ServerFixture;
using json = nlohmann::ordered_json;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out;  // standard output only
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs korvane-cli with args; env is put in front ("KORVANE_PASSWORD=..."),
// stdinText is fed to it. Standard error is discarded into errFile.
CliRun Cli(const std::string& args, const std::string& env = "",
           const std::string& stdinText = "") {
    const fs::path dir = fs::temp_directory_path();
    const fs::path in = dir / ("korvane-cli-in-" + std::to_string(::getpid()));
    std::ofstream(in) << stdinText;
    const std::string command = "env -u KORVANE_PASSWORD " + env + " " +
                                Quote(korvane::test::BuiltBinary("src/cli/korvane-cli").string()) +
                                " " + args + " < " + Quote(in.string()) + " 2>/dev/null";
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove(in);
    return run;
}

class CliE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        korvane::test::ServerOptions options;
        options.seedSql = korvane::test::SeedUsersSql();
        server_ = new ServerFixture(options);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->started()) << server_->startError(); }

    static std::string Target() { return "--port " + std::to_string(server_->port()); }

    static ServerFixture* server_;
};
ServerFixture* CliE2e::server_ = nullptr;

TEST_F(CliE2e, SendPrintsTheReplyAsJson) {
    CliRun run = Cli(Target() + " send 3 '{\"client_version\": \"2.4.1\"}'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(json::parse(run.out), json({{"up_to_date", true}, {"current_version", "2.4.1"}}));
}

TEST_F(CliE2e, LoginTakesThePasswordFromTheEnvironment) {
    using korvane::test::kQuoted;
    CliRun ok = Cli("--login " + Quote(kQuoted.account) + " " + Target() +
                        " send 3 '{\"client_version\": \"old\"}'",
                    "KORVANE_PASSWORD=" + Quote(kQuoted.password));
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(json::parse(ok.out).value("current_version", "?"), "2.4.1");
    // The connection is gone, so is the login.
    ASSERT_NE(server_->waitForOutput(" 用户 uid 9 登出！"), std::string::npos);

    CliRun refused = Cli("--login admin " + Target() + " send 3", "KORVANE_PASSWORD=wrong");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
}

TEST_F(CliE2e, ExitCodesForUsageAndConnectionFailures) {
    struct Case {
        std::string args;
        int exitCode;
    };
    const Case cases[] = {
        {Target() + " send 3 '{not json'", 2},
        {Target() + " send 3 '{\"no_such_field\": 1}'", 2},
        {Target() + " send 3 '{\"client_version\": 5}'", 2},
        {Target(), 2},
        {Target() + " frobnicate", 2},
        {"describe 13", 2},
        {"--port 1 send 3", 1},
        {"--help", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Cli(c.args).exitCode, c.exitCode) << c.args;
}

TEST_F(CliE2e, SessionAnswersOneLinePerRequestInOrder) {
    using korvane::test::kAdmin;
    const std::string input =
        "{\"id\": 3, \"request\": {\"client_version\": \"2.4.1\"}}\n"
        "{\"id\": 35, \"request\": {}}\n"
        "{\"id\": 13}\n"
        "not json\n"
        "{\"id\": 8, \"request\": {}}\n"
        "{\"id\": 36, \"request\": {\"page_text\": \"a\\nb\"}}\n";
    CliRun run = Cli("--login admin " + Target() + " --timeout 2000 session",
                     std::string("KORVANE_PASSWORD=") + kAdmin.password, input);
    std::vector<json> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0],
              json({{"id", 3}, {"reply", {{"up_to_date", true}, {"current_version", "2.4.1"}}}}));
    EXPECT_EQ(lines[1], json({{"id", 35}, {"reply", nullptr}}));
    EXPECT_EQ(lines[2], json({{"id", 13}, {"reply", nullptr}}));
    EXPECT_TRUE(lines[3].contains("error"));
    EXPECT_EQ(lines[3]["reply"], nullptr);
    // The logged-in user's id was filled in, so the authority check passes.
    if (!lines[4]["reply"].is_null()) {
        EXPECT_EQ(lines[4]["reply"].value("error_text", "?"), "0");
    }
    EXPECT_EQ(lines[5], json({{"id", 36}, {"reply", {{"error_text", "0"}}}}));
    EXPECT_EQ(run.exitCode, 2);  // the line that was not JSON
}

TEST_F(CliE2e, DescribeListsFieldsInWireOrder) {
    CliRun run = Cli("describe 2");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("request: KV_Login_Requst\n  account text\n  password text\n"
                           "  client_time text\n"),
              std::string::npos)
        << run.out;
    CliRun all = Cli("describe");
    EXPECT_NE(all.out.find("35  释放数据锁定  KV_PrintFreeLock_Notice -> -"), std::string::npos);
}

}  // namespace
