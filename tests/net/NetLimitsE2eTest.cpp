// The limits that keep careless and hostile clients from taking the memory or
// the service of the others, against the real server over real sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "protocol/Command.h"

namespace korvane::test {
namespace {

// The first bytes of a frame of bodyBytes bytes after its head type.
std::string FrameStart(uint32_t bodyBytes,
                       uint16_t headType = protocol::wire::kHeadKorvaneRequest) {
    const uint32_t length = bodyBytes + 2;
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    out += static_cast<char>(headType & 0xFF);
    out += static_cast<char>(headType >> 8);
    return out;
}

// A whole request frame: command id, then message bytes.
std::string RequestFrame(int32_t commandId, const std::string& message) {
    std::string out = FrameStart(static_cast<uint32_t>(4 + message.size()));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<uint32_t>(commandId) >> (8 * i)) & 0xFF);
    return out + message;
}

bool ClosedByServer(cli::KorvaneClient& client) {
    protocol::CCmdKorvaneReply reply;
    return client.receiveReply(reply, kReplyMs) == cli::KorvaneClient::Wait::Closed;
}

bool VersionCheckAnswered(cli::ClientSession& session) {
    auto reply = session.call(3, {{"client_version", "x"}}, kReplyMs);
    return reply.has_value();
}

ServerOptions WithUsers(std::string extraIni) {
    ServerOptions options;
    options.seedSql = SeedUsersSql();
    options.extraIni = std::move(extraIni);
    return options;
}

TEST(NetLimits, ConnectionsThatBreakALimitAreClosedWithAWarning) {
    struct Case {
        const char* name;
        const char* extraIni;
        std::string bytes;    // sent by a client that never logs in
        const char* warning;  // the line that names the reason
    } cases[] = {
        {"frame over 64 KiB before a login", "", FrameStart(70000),
         "frame of 70002 bytes before a login (at most 65536)"},
        {"frame that never completes", "[Korvane Server]\nFrameTimeoutSeconds=1\n",
         FrameStart(1000) + std::string(10, 'x'), "frame not whole after 1 s"},
        {"partial header that never completes", "[Korvane Server]\nFrameTimeoutSeconds=1\n",
         std::string(3, '\1'), "frame not whole after 1 s"},
        {"frame of a head type the server does not read", "", FrameStart(4, 999) + "abcd",
         "head type 999 before a login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerFixture server(WithUsers(c.extraIni));
        ASSERT_TRUE(server.started()) << server.startError();
        cli::KorvaneClient hostile = server.connect();
        ASSERT_TRUE(hostile.sendRaw(c.bytes));
        EXPECT_TRUE(ClosedByServer(hostile));
        EXPECT_NE(server.waitForOutput(c.warning), std::string::npos);
        // Only that connection: a logged-in client is served as before.
        cli::ClientSession session = LoggedIn(server, kAdmin);
        EXPECT_TRUE(VersionCheckAnswered(session));
    }
}

TEST(NetLimits, LoggedInConnectionMaySendLargerFrames) {
    ServerFixture server(WithUsers(""));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession session = LoggedIn(server, kAdmin);
    // Not a command: no reply, but the connection must stay open.
    ASSERT_TRUE(session.client().sendRaw(RequestFrame(999, std::string(200000, 'x'))));
    EXPECT_TRUE(VersionCheckAnswered(session));
    // Nor a head type the server does not read: it is ignored.
    ASSERT_TRUE(session.client().sendRaw(FrameStart(4, 999) + "abcd"));
    EXPECT_TRUE(VersionCheckAnswered(session));
    EXPECT_EQ(server.countInOutput("before a login"), 0u);
}

TEST(NetLimits, ManyClientsHoldingPartialFramesDoNotShutOutALoggedInClient) {
    // A budget of 1 MiB: a few dozen partial frames of 60 KB fill it.
    ServerFixture server(WithUsers("[Korvane Server]\nMaxBufferedBytes=1048576\n"));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession session = LoggedIn(server, kAdmin);
    std::vector<cli::KorvaneClient> holders;
    for (int i = 0; i < 60; ++i) {
        holders.push_back(server.connect());
        ASSERT_TRUE(holders.back().sendRaw(FrameStart(60000) + std::string(30000, 'p')));
    }
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(VersionCheckAnswered(session)) << i;
    // The holders are waited for, not closed, while their time lasts.
    EXPECT_EQ(server.countInOutput("closed"), 0u);
    // A new client can still log in.
    cli::ClientSession late = LoggedIn(server, kClerk);
    EXPECT_TRUE(VersionCheckAnswered(late));
}

TEST(NetLimits, FloodingConnectionDoesNotCostALoggedInClientAnyRequest) {
    ServerFixture server(WithUsers(""));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession session = LoggedIn(server, kAdmin);

    // 10-byte frames (a request with no message) of a client that never
    // logs in, far more than the receive queue holds.
    cli::KorvaneClient flooder = server.connect();
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += RequestFrame(3, "");
    ASSERT_EQ(flood.size(), 20000u * 10u);
    ASSERT_TRUE(flooder.sendRaw(flood));

    // Pipelined, as a busy client does: every one must be answered.
    constexpr int kRequests = 40;
    const std::string version = RequestFrame(3, "");
    for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(session.client().sendRaw(version));
    int answered = 0;
    protocol::CCmdKorvaneReply reply;
    while (answered < kRequests &&
           session.client().receiveReply(reply, kReplyMs) == cli::KorvaneClient::Wait::Frame)
        ++answered;
    EXPECT_EQ(answered, kRequests);
    EXPECT_EQ(server.countInOutput("被丢弃"), 0u);
}

TEST(NetLimits, FortyConnectionsWithoutALoginPipeliningCostALoggedInClientNothing) {
    constexpr int kStrangers = 40;
    constexpr int kEach = 50;  // far past the 4 in flight each may have
    ServerFixture server(WithUsers(""));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession session = LoggedIn(server, kAdmin);

    // Everything is sent before anything is read: 2,000 version checks,
    // four times the receive queue's bound.
    std::vector<cli::KorvaneClient> strangers;
    std::string batch;
    for (int n = 0; n < kEach; ++n) batch += RequestFrame(3, "");
    for (int i = 0; i < kStrangers; ++i) {
        strangers.push_back(server.connect());
        ASSERT_TRUE(strangers.back().sendRaw(batch));
    }
    constexpr int kRequests = 100;
    std::string mine;
    for (int n = 0; n < kRequests; ++n) mine += RequestFrame(3, "");
    ASSERT_TRUE(session.client().sendRaw(mine));

    protocol::CCmdKorvaneReply reply;
    int answered = 0;
    while (answered < kRequests &&
           session.client().receiveReply(reply, kReplyMs) == cli::KorvaneClient::Wait::Frame)
        answered += reply.commandId == 3 ? 1 : 0;
    EXPECT_EQ(answered, kRequests);
    // Held back, not refused: every stranger is answered in full as well.
    int strangersAnswered = 0;
    for (cli::KorvaneClient& stranger : strangers)
        for (int n = 0; n < kEach; ++n)
            strangersAnswered +=
                stranger.receiveReply(reply, kReplyMs) == cli::KorvaneClient::Wait::Frame ? 1 : 0;
    EXPECT_EQ(strangersAnswered, kStrangers * kEach);
    EXPECT_EQ(server.countInOutput("被丢弃"), 0u);
    EXPECT_EQ(server.countInOutput("closed"), 0u);
}

TEST(NetLimits, LoggedInRequestsWaitForOneTurnOfTheStrangersNotForTheirBacklog) {
    constexpr int kStrangers = 40;
    constexpr int kEach = 60;
    constexpr int kMine = 5;
    // One lane: the log's lines come in the order the requests ran.
    ServerFixture server(
        WithUsers("[Setting]\nServiceLanes=1\n[Korvane Server]\nMaxFrameBytes=100000\n"));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession session = LoggedIn(server, kAdmin);
    std::vector<cli::KorvaneClient> strangers;
    std::string batch;
    for (int n = 0; n < kEach; ++n) batch += RequestFrame(3, "");
    for (int i = 0; i < kStrangers; ++i) {
        strangers.push_back(server.connect());
        ASSERT_TRUE(strangers.back().sendRaw(batch));
    }
    // The strangers are being served before the clerk sends (they have
    // thousands of requests to go).
    for (std::size_t n = 0, at = 0; n < 3 * kStrangers; ++n)
        ASSERT_NE(at = server.waitForOutput("结束查询", at), std::string::npos);
    // The warehouses, read kMine times, then a request over MaxFrameBytes:
    // the network thread logs its refusal as it reads it, which marks in the
    // log when the clerk's requests came (they are read in the same go).
    std::string mine;
    for (int n = 0; n < kMine; ++n)
        mine += RequestFrame(8, session.requestBytes(8, {{"operation", 0}}));
    mine += RequestFrame(8, std::string(150000, 'x'));
    ASSERT_TRUE(session.client().sendRaw(mine));
    protocol::CCmdKorvaneReply reply;
    int answered = 0;
    while (answered < kMine + 1 &&
           session.client().receiveReply(reply, kReplyMs) == cli::KorvaneClient::Wait::Frame)
        ++answered;
    ASSERT_EQ(answered, kMine + 1);

    // The clerk's lines after its login; a lane may have begun the first
    // before the mark was written.
    std::size_t seen = server.waitForOutput("登录");
    std::vector<std::size_t> marks{server.waitForOutput("more than MaxFrameBytes", seen)};
    for (int n = 0; n < kMine && seen != std::string::npos; ++n)
        marks.push_back(seen = server.waitForOutput("] 请求仓库表", seen));
    ASSERT_EQ(std::count(marks.begin(), marks.end(), std::string::npos), 0);
    std::sort(marks.begin(), marks.end());
    // From the arrival to the first, and from each to the next, ran at most
    // one turn of the strangers (a request each, its end line), not the
    // hundreds they have sent.
    const std::string out = server.output();
    int most = 0;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        int between = 0;
        for (auto at = out.find("结束查询", marks[i - 1]); at < marks[i];
             at = out.find("结束查询", at + 1))
            ++between;
        most = std::max(most, between);
    }
    // The line of the clerk's request before, and a stranger that a lane
    // took while the clerk's requests were read.
    EXPECT_LE(most, kStrangers + 2);
}

TEST(NetLimits, ClientThatStopsReadingGetsEveryReplyInOrderOnceItReadsAndOthersAreServed) {
    // Command 4 answers the whole catalogue, about 0.5 MB; a budget of
    // 4 MiB gives each connection a share of 64 KiB of unsent replies.
    ServerOptions options = WithUsers("[Korvane Server]\nMaxBufferedBytes=4194304\n");
    options.seedSql.push_back(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
        "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, "
        "shipper_body, price, sku) SELECT 'item-' || i, '商品名称' || i, 'real', 'sf', '顺丰', 1, "
        "'SKU' || i FROM n");
    ServerFixture server(std::move(options));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession silent = LoggedIn(server, kAdmin);

    // Catalogues and version checks by turns, far more than socket buffers
    // take in, and nothing read.
    constexpr int kCatalogues = 40;
    std::string batch;
    for (int n = 0; n < kCatalogues; ++n) batch += RequestFrame(4, "") + RequestFrame(3, "");
    ASSERT_TRUE(silent.client().sendRaw(batch));
    ASSERT_NE(server.waitForOutput("获取基本信息"), std::string::npos);

    // Served meanwhile, again and again.
    cli::ClientSession other = LoggedIn(server, kClerk);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(VersionCheckAnswered(other)) << i;
    auto catalogue = other.call(4, nlohmann::ordered_json::object(), kReplyMs);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ((*catalogue)["items"].size(), 5000u);
    // The silent client's catalogues wait for it: the lanes stopped making
    // them once its replies were past its share and the socket buffers.
    EXPECT_LT(server.countInOutput("获取基本信息"), static_cast<std::size_t>(kCatalogues));

    protocol::CCmdKorvaneReply reply;
    for (int n = 0; n < 2 * kCatalogues; ++n) {
        ASSERT_EQ(silent.client().receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame)
            << n;
        ASSERT_EQ(reply.commandId, n % 2 == 0 ? 4 : 3) << n;
    }
    EXPECT_TRUE(VersionCheckAnswered(silent));
    EXPECT_EQ(server.countInOutput("closed"), 0u);
}

TEST(NetLimits, OpenFileLimitIsRaisedToTheHardLimitAtStart) {
    ServerFixture server(WithUsers(""));
    ASSERT_TRUE(server.started()) << server.startError();
    EXPECT_NE(server.waitForOutput("open file limit: soft "), std::string::npos);
    const std::string out = server.output();
    const auto line = out.substr(out.find("open file limit: soft "));
    // "soft <new> (was <old>), hard <hard>": the new soft limit is the hard one.
    const auto soft = line.substr(22, line.find(' ', 22) - 22);
    const auto hardAt = line.find("hard ") + 5;
    const auto hard = line.substr(hardAt, line.find_first_of("\r\n", hardAt) - hardAt);
    EXPECT_EQ(soft, hard) << line.substr(0, line.find('\n'));
}

}  // namespace
}  // namespace korvane::test
