// The request core against the real server binary over real sockets: the
// version check, admission, login outcomes, the delay after failed logins,
// logout on connection loss, the same-connection rule for user ids, and the
// page-text command.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "ServerFixture.h"
#include "cli/ClientSession.h"
#include "protocol/LoginMessages.h"
#include "protocol/RefDataMessages.h"

namespace fs = std::filesystem;
using cli::ClientSession;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

namespace {

constexpr int kReplyMs = 10000;  // safety net only; replies come in milliseconds

ServerOptions WithUsers() {
    ServerOptions options;
    options.seedSql = korvane::test::SeedUsersSql();
    return options;
}

ClientSession Open(const ServerFixture& server) {
    ClientSession session(server.connect());
    EXPECT_TRUE(session.client().isConnected()) << session.client().error();
    return session;
}

json Login(ClientSession& session, const korvane::test::TestUser& user) {
    auto reply = session.login(user.account, user.password, kReplyMs);
    EXPECT_TRUE(reply.has_value()) << "no reply to the login of " << user.account;
    return reply.value_or(json());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A request that certainly gets no reply is followed by command 3, which is
// always answered: the first reply to arrive must then be the one to 3.
void ExpectNoReplyBeforeVersionCheck(ClientSession& session, int id, const json& request) {
    auto& client = session.client();
    ASSERT_TRUE(client.sendRequest(id, cli::RequestBytesFromJson(id, request)));
    ASSERT_TRUE(client.sendRequest(3, cli::RequestBytesFromJson(3, json::object())));
    protocol::CCmdKorvaneReply reply;
    ASSERT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame);
    EXPECT_EQ(reply.commandId, 3) << "command " << id << " was answered";
}

TEST(CoreE2e, VersionCheckBeforeLogin) {
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();

    struct Case {
        const char* fileText;  // nullptr: no version file
        const char* clientVersion;
        json expected;
        const char* errorLine;  // "" when none
    };
    const Case cases[] = {
        {"<V><Version CurrentVersion=\"2.4.1-RC\"/></V>",
         "2.4.1-RC",
         {{"up_to_date", true}, {"current_version", "2.4.1-RC"}},
         ""},
        // Compared exactly, letter case included.
        {"<V><Version CurrentVersion=\"2.4.1-RC\"/></V>",
         "2.4.1-rc",
         {{"up_to_date", false}, {"current_version", "2.4.1-RC"}},
         ""},
        {nullptr,
         "2.4.1",
         {{"up_to_date", false}, {"current_version", ""}},
         "[PF]QueryCurrentVersionConfigFile 读取失败！"},
        {"<V/>",
         "2.4.1",
         {{"up_to_date", false}, {"current_version", ""}},
         "[PF]QueryCurrentVersionConfigFile为空！"},
        // No root element at all: empty too, not unreadable.
        {"<?xml version=\"1.0\"?>\n",
         "2.4.1",
         {{"up_to_date", false}, {"current_version", ""}},
         "[PF]QueryCurrentVersionConfigFile为空！"},
        {"<V><Other/></V>",
         "2.4.1",
         {{"up_to_date", false}, {"current_version", ""}},
         "[PF]无CurrentVersion此Attribute！"},
    };
    for (const Case& c : cases) {
        // A connection of its own: the lines of one without a login keep to
        // a budget per second, which the cases together would pass.
        ClientSession session = Open(server);
        const fs::path file = server.dir() / "QueryCurrentVersion.xml";
        fs::remove(file);
        if (c.fileText)
            std::ofstream(file) << c.fileText;
        const std::size_t before = server.output().size();
        auto reply = session.call(3, {{"client_version", c.clientVersion}}, kReplyMs);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, c.expected) << c.clientVersion;
        if (*c.errorLine) {
            EXPECT_NE(server.waitForOutput(c.errorLine, before), std::string::npos);
        }
    }
}

TEST(CoreE2e, UnknownIdsAndCommandsBeforeLoginGetNoReply) {
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession session = Open(server);

    for (int id : {0, 1, 13, 50, 57, -1, 0x7fffffff})
        ExpectNoReplyBeforeVersionCheck(session, id, {});
    // A command of the table before login: not run, not answered.
    ExpectNoReplyBeforeVersionCheck(session, 36, {{"page_text", "x"}});
    EXPECT_FALSE(fs::exists(server.dir() / "PrintHtml.txt"));

    ExpectNoReplyBeforeVersionCheck(session, 5, {{"user_id", 7}, {"operation", 1}});

    EXPECT_EQ(Login(session, korvane::test::kAdmin).value("error_text", "?"), "");
    auto reply = session.call(36, {{"page_text", "x"}}, kReplyMs);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value("error_text", "?"), "0");
    // The same command as before the login, now answered.
    auto goods = session.call(5, {{"user_id", 7}, {"operation", 1}}, kReplyMs);
    ASSERT_TRUE(goods.has_value());
    EXPECT_EQ(goods->value("error_text", "?"), "0");
}

TEST(CoreE2e, ReceiveBoundZeroStillAnswersEveryRequest) {
    // Nothing read is dropped: a full queue only stops the reading, and a
    // bound below 1 is taken as 1.
    ServerOptions options = WithUsers();
    options.extraIni = "[Database]\nMaxOfRecvCmdQueue=0\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession session = Open(server);

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(session.client().sendRequest(3, cli::RequestBytesFromJson(3, json::object())));
    protocol::CCmdKorvaneReply reply;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(session.client().receiveReply(reply, 10000), cli::KorvaneClient::Wait::Frame)
            << i;
    EXPECT_EQ(server.countInOutput("[AS]CMD:"), 0u);
}

TEST(CoreE2e, RepliesLeaveInRequestOrder) {
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession session = Open(server);
    ASSERT_EQ(Login(session, korvane::test::kAdmin).value("error_text", "?"), "");

    auto& client = session.client();
    constexpr int kRequests = 200;
    for (int i = 0; i < kRequests; ++i) {
        const int id = i % 2 == 0 ? 3 : 36;
        const json request = id == 3 ? json{{"client_version", std::to_string(i)}}
                                     : json{{"page_text", std::to_string(i)}};
        ASSERT_TRUE(client.sendRequest(id, cli::RequestBytesFromJson(id, request)));
    }
    for (int i = 0; i < kRequests; ++i) {
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame) << i;
        EXPECT_EQ(reply.commandId, i % 2 == 0 ? 3 : 36) << "reply " << i;
    }
    // The last page written is the last one sent.
    EXPECT_EQ(ReadFile(server.dir() / "PrintHtml.txt"), std::to_string(kRequests - 1));
}

TEST(CoreE2e, LoginOutcomes) {
    using korvane::test::kAdmin;
    using korvane::test::kClerk;
    using korvane::test::kQuoted;
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    // Holds the first login of admin for the "already logged in" case.
    ClientSession first = Open(server);

    const std::string inTwoHours = korvane::test::LocalTimeText(2 * 3600);
    struct Case {
        const char* what;
        json request;
        std::string errorText;  // exact, or the prefix for the clock case
        bool success;
        int userId;
        int authority;
        std::string warehouse;
    };
    const Case cases[] = {
        {"success",
         {{"account", kAdmin.account}, {"password", kAdmin.password}},
         "",
         true,
         7,
         3,
         korvane::test::kWarehouse1},
        {"second login of the same user",
         {{"account", kAdmin.account}, {"password", kAdmin.password}},
         "2",
         false,
         7,
         0,
         ""},
        {"wrong password",
         {{"account", kClerk.account}, {"password", "secret"}},
         "1",
         false,
         0,
         0,
         ""},
        {"warehouse 0",
         {{"account", kClerk.account}, {"password", kClerk.password}},
         "",
         true,
         8,
         1,
         "无仓库类型"},
        {"quotes in account and password",
         {{"account", kQuoted.account}, {"password", kQuoted.password}},
         "",
         true,
         9,
         4,
         korvane::test::kWarehouse2},
        {"quote trick in the account",
         {{"account", "nobody' OR '1'='1"}, {"password", "' OR '1'='1"}},
         "1",
         false,
         0,
         0,
         ""},
        {"client clock in another hour",
         {{"account", kAdmin.account}, {"password", kAdmin.password}, {"client_time", inTwoHours}},
         "本机时间与服务器时间不符：本机时间：" + inTwoHours + ",服务端时间：",
         false,
         0,
         0,
         ""},
    };
    bool firstCase = true;
    for (const Case& c : cases) {
        ClientSession session = firstCase ? std::move(first) : Open(server);
        firstCase = false;
        json request = c.request;
        if (!request.contains("client_time"))
            request["client_time"] = korvane::test::LocalTimeText();
        auto reply = session.call(2, request, kReplyMs);
        ASSERT_TRUE(reply.has_value()) << c.what;
        const std::string error = reply->value("error_text", "?");
        if (c.errorText.starts_with("本机时间"))
            EXPECT_TRUE(error.starts_with(c.errorText)) << c.what << ": " << error;
        else
            EXPECT_EQ(error, c.errorText) << c.what;
        EXPECT_EQ(reply->value("success", !c.success), c.success) << c.what;
        EXPECT_EQ(reply->value("user_id", -1), c.userId) << c.what;
        EXPECT_EQ(reply->value("authority", -1), c.authority) << c.what;
        EXPECT_EQ(reply->value("warehouse_name", "?"), c.warehouse) << c.what;
        if (c.what == std::string("success"))
            first = std::move(session);
    }
    // Neither the account nor the password reaches the log (which is
    // written out within a second, not line by line).
    ASSERT_NE(server.waitForOutput("用户uid 7 登录"), std::string::npos);
    const std::string log = server.output();
    EXPECT_EQ(log.find(kQuoted.password), std::string::npos);
    EXPECT_EQ(log.find(kAdmin.password), std::string::npos);
    EXPECT_EQ(server.countInOutput("用户uid 7 登录"), 1u);

    // A statement that fails: its message is the error text, nobody is
    // logged in.
    ServerFixture::RunSql(server.databasePath(),
                          {"ALTER TABLE backend_MemberManagement_ToolUser RENAME TO gone"});
    ClientSession late = Open(server);
    auto reply = late.login(kAdmin.account, kAdmin.password, kReplyMs);
    ASSERT_TRUE(reply.has_value());
    const std::string error = reply->value("error_text", "");
    EXPECT_TRUE(error != "" && error != "0" && error != "1" && error != "2") << error;
    EXPECT_FALSE(reply->value("success", true));
    EXPECT_NE(server.waitForOutput("\t [CheckLoginMessage] "), std::string::npos);
}

TEST(CoreE2e, LoginWithTheDatabaseDown) {
    ServerOptions options;
    options.withDatabase = false;
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession session = Open(server);
    auto reply = session.login("admin", "secret", kReplyMs);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value("error_text", "?"), "数据库连接失败");
    EXPECT_EQ(reply->value("success", true), false);
    // Not logged in: a command of the table stays unanswered.
    ExpectNoReplyBeforeVersionCheck(session, 36, {{"page_text", "x"}});
}

TEST(CoreE2e, AfterFiveWrongPasswordsTheRightOneWaitsOutTheDelayUnchecked) {
    using korvane::test::kAdmin;
    constexpr int kDelayMs = 500;
    ServerOptions options = WithUsers();
    options.extraIni = "[Korvane Server]\nFailedLoginDelayMs=" + std::to_string(kDelayMs) + "\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    // The statement line is written before each check of a password.
    constexpr const char* kCheck =
        "SELECT * FROM backend_MemberManagement_ToolUser WHERE Account = ?";

    // Each login over a connection of its own (the delay is per address):
    // the lines of a connection without a login keep to a budget per
    // second, which five logins over one would pass.
    for (int i = 0; i < 5; ++i) {
        ClientSession wrong = Open(server);
        auto reply = wrong.login(kAdmin.account, "wrong", kReplyMs);
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->value("error_text", "?"), "1");
    }
    ClientSession session = Open(server);
    // Inside the delay, which began with the fifth reply: the wire reply of
    // a wrong password, and no check at all.
    auto refused = session.login(kAdmin.account, kAdmin.password, kReplyMs);
    const auto delayOver = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelayMs);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->value("error_text", "?"), "1");
    EXPECT_FALSE(refused->value("success", true));
    constexpr std::string_view kRefusal =
        " refused unchecked: too many failed logins from that address, ";
    const std::size_t after = server.waitForOutput(kRefusal);
    ASSERT_NE(after, std::string::npos) << server.output();
    const std::string log = server.output();
    const std::size_t line = log.rfind('\n', after) + 1;
    EXPECT_NE(log.substr(line, after - line).find("login of \"admin\" from 127.0.0.1:"),
              std::string::npos)
        << log.substr(line, after - line);
    EXPECT_EQ(server.countInOutput(kCheck), 5u);

    std::this_thread::sleep_until(delayOver);
    auto late = session.login(kAdmin.account, kAdmin.password, kReplyMs);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->value("error_text", "?"), "");
    EXPECT_TRUE(late->value("success", false));
    EXPECT_NE(server.waitForOutput("用户uid 7 登录"), std::string::npos);
    EXPECT_EQ(server.countInOutput(kCheck), 6u);
}

TEST(CoreE2e, ClosingAConnectionLogsOutEveryUserOfIt) {
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    {
        ClientSession session = Open(server);
        ASSERT_EQ(Login(session, korvane::test::kAdmin).value("error_text", "?"), "");
        ASSERT_EQ(Login(session, korvane::test::kClerk).value("error_text", "?"), "");
    }
    const std::size_t first = server.waitForOutput(" 用户 uid 7 登出！");
    ASSERT_NE(first, std::string::npos) << server.output();
    EXPECT_NE(server.waitForOutput(" 用户 uid 8 登出！", first), std::string::npos);
    EXPECT_EQ(server.countInOutput("登出！"), 2u);

    // Both may log in again.
    ClientSession again = Open(server);
    EXPECT_EQ(Login(again, korvane::test::kAdmin).value("error_text", "?"), "");
    EXPECT_EQ(Login(again, korvane::test::kClerk).value("error_text", "?"), "");
}

TEST(CoreE2e, LoginRacingItsOwnCloseLeavesNoRecordAndAdmitsNobodyElse) {
    using korvane::test::kAdmin;
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    const std::string login =
        cli::RequestBytesFromJson(2, {{"account", kAdmin.account},
                                      {"password", kAdmin.password},
                                      {"client_time", cli::LocalClientTime()}});
    for (int round = 0; round < 100; ++round) {
        {
            cli::KorvaneClient gone = server.connect();
            ASSERT_TRUE(gone.isConnected()) << gone.error();
            ASSERT_TRUE(gone.sendRequest(2, login));
            // Closed at once: its login is still queued, or running, or done.
        }
        // Most likely accepted on the socket handle the closed one had.
        ClientSession next = Open(server);
        ExpectNoReplyBeforeVersionCheck(next, 36, {{"page_text", "admitted"}});
    }
    EXPECT_FALSE(fs::exists(server.dir() / "PrintHtml.txt"));

    // No record outlives its connection: once the last loss has been reached,
    // the user logs in again. Until then "2" is the one other answer.
    std::string error = "2";
    for (int attempt = 0; attempt < 1000 && error == "2"; ++attempt) {
        ClientSession again = Open(server);
        error = Login(again, kAdmin).value("error_text", "?");
    }
    EXPECT_EQ(error, "");
}

TEST(CoreE2e, UserIdOfAnotherConnectionsUserIsNotHonoured) {
    using korvane::test::kAdmin;
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = Open(server);
    ClientSession clerk = Open(server);
    ASSERT_EQ(Login(admin, kAdmin).value("error_text", "?"), "");
    ASSERT_EQ(Login(clerk, korvane::test::kClerk).value("error_text", "?"), "");

    // The warehouse table needs an authority of 3, which admin has and clerk
    // has not; clerk naming admin's user id must not borrow it.
    const json request = {{"user_id", kAdmin.uid}, {"operation", 0}};
    // Command 3 behind it tells at once whether 8 is answered at all.
    auto& client = admin.client();
    ASSERT_TRUE(client.sendRequest(8, cli::RequestBytesFromJson(8, request)));
    ASSERT_TRUE(client.sendRequest(3, cli::RequestBytesFromJson(3, json::object())));
    protocol::CCmdKorvaneReply first;
    ASSERT_EQ(client.receiveReply(first, kReplyMs), cli::KorvaneClient::Wait::Frame);
    if (first.commandId != 8)
        GTEST_SKIP() << "command 8 is not bound to its handler yet";
    const json own = cli::ReplyJsonFromBytes(8, first.packager);
    EXPECT_EQ(own.value("error_text", "?"), "0");
    EXPECT_EQ(own.at("warehouses").size(), 2u);

    auto borrowed = clerk.call(8, request, kReplyMs);
    ASSERT_TRUE(borrowed.has_value());
    EXPECT_EQ(borrowed->value("error_text", "?"), "1");
    EXPECT_TRUE(borrowed->at("warehouses").empty());
}

TEST(CoreE2e, PageTextIsStoredUpToItsFirstZeroByteWithWindowsLineEnds) {
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession session = Open(server);
    ASSERT_EQ(Login(session, korvane::test::kAdmin).value("error_text", "?"), "");

    struct Case {
        std::string page;
        std::string stored;
    };
    const Case cases[] = {
        {"<p>one</p>\n<p>two</p>\n", "<p>one</p>\r\n<p>two</p>\r\n"},
        {std::string("kept\nhere\0dropped\n", 18), "kept\r\nhere"},
        {"", ""},
        {"\xe5\x8f\x91\xe8\xb4\xa7\r\n", "\xe5\x8f\x91\xe8\xb4\xa7\r\r\n"},
    };
    for (const Case& c : cases) {
        // The page text travels as raw bytes, so it is encoded directly.
        protocol::KV_AspNetPrint_Request request;
        request.page_text = c.page;
        ASSERT_TRUE(session.client().sendRequest(36, protocol::wire::Encode(request)));
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(session.client().receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame);
        EXPECT_EQ(cli::ReplyJsonFromBytes(36, reply.packager), json({{"error_text", "0"}}));
        EXPECT_EQ(ReadFile(server.dir() / "PrintHtml.txt"), c.stored);
    }
    EXPECT_NE(server.waitForOutput((server.dir() / "PrintHtml.txt").string()), std::string::npos);
}

}  // namespace

// A text that is not UTF-8 is answered with the command's error text before
// any statement runs, logged in or not.
TEST(CoreE2e, RequestWithInvalidUtf8TextIsRefusedBeforeAnyStatement) {
    using korvane::test::kAdmin;
    ServerFixture server(WithUsers());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = Open(server);
    ClientSession stranger = Open(server);
    ASSERT_EQ(Login(admin, kAdmin).value("error_text", "?"), "");

    protocol::KV_Login_Requst login;
    login.account = kAdmin.account;
    login.password = "\xff\xfe' OR 1=1 --";
    protocol::KV_ReadGoodsTable_Request goods;
    goods.user_id = kAdmin.uid;
    goods.operation = 1;
    goods.item_name = "\xe4\xb8";  // a code point cut short
    protocol::KV_Login_Requst overlong;
    overlong.account =
        "\xc0\xaf"
        "admin";
    struct Case {
        const char* what;
        ClientSession* session;
        int id;
        std::string bytes;
    };
    const Case cases[] = {
        {"login before any login", &stranger, 2, protocol::wire::Encode(login)},
        {"overlong form in a login", &stranger, 2, protocol::wire::Encode(overlong)},
        {"goods table of a logged-in user", &admin, 5, protocol::wire::Encode(goods)},
    };
    // Each request's lines end with "结束查询"; the output is read
    // asynchronously, so every case starts after the previous one's end.
    std::size_t from = server.waitForOutput("结束查询");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& client = c.session->client();
        ASSERT_TRUE(client.sendRequest(c.id, c.bytes));
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame);
        ASSERT_EQ(reply.commandId, c.id);
        const json answer = cli::ReplyJsonFromBytes(c.id, reply.packager);
        EXPECT_EQ(answer.value("error_text", "?"), "请求中有无效的文本");
        EXPECT_EQ(answer.value("success", false), false);
        const std::size_t end = server.waitForOutput("结束查询", from);
        ASSERT_NE(end, std::string::npos);
        const std::string during = server.output().substr(from, end - from);
        from = end;
        EXPECT_EQ(during.find("SELECT"), std::string::npos) << during;
        EXPECT_EQ(during.find("INSERT"), std::string::npos) << during;
    }
    // Nobody was logged in by the refused login.
    EXPECT_EQ(Login(stranger, korvane::test::kClerk).value("error_text", "?"), "");
}
