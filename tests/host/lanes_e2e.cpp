// The service lanes through the real server over real sockets: what must
// not interleave does not, one connection's replies keep their order, a
// statement that waits blocks only its lane, and nothing read is dropped.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "protocol/Frame.h"

namespace {

using cli::ClientSession;
using cli::KorvaneClient;
using korvane::test::Call;
using korvane::test::LoggedIn;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

constexpr int kReplyMs = 10000;  // safety net only
// The error_text expected by the request that comes second to a send number. It is compared whole,
// so it must equal the server's text character for character.
constexpr const char* kHeld = "该条数据正在被他人打印！！！";

// Users 20..(20 + count - 1), authority 3, warehouse 1, password "pw".
std::vector<std::string> ClerksSql(int count) {
    std::vector<std::string> sql;
    for (int i = 0; i < count; ++i)
        sql.push_back(
            "INSERT INTO backend_MemberManagement_ToolUser (Userid, Account, Password, "
            "Authority, Repertory) VALUES (" +
            std::to_string(20 + i) + ", 'clerk" + std::to_string(i) + "', 'pw', 3, 1)");
    return sql;
}

// clerk is the index used in ClerksSql: 0 logs in as clerk0, user 20. The seed must hold that
// user. A failed login is recorded as a test failure, but the session is still returned, because
// ASSERT cannot be used in a function that returns a value.
ClientSession LoggedInAs(const ServerFixture& server, int clerk) {
    ClientSession session(server.connect());
    auto reply = session.login("clerk" + std::to_string(clerk), "pw", kReplyMs);
    EXPECT_TRUE(reply && (*reply)["error_text"] == "") << clerk;
    return session;
}

// Holds the database's write lock from outside, as another writer would:
// a write of the server waits for it (up to its busy time-out), reads do not.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& database) {
        sqlite3_open(database.c_str(), &db_);
        // IMMEDIATE takes the write lock now; a plain BEGIN would take it only at the first write,
        // and the server's write would not have to wait.
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    // Covers a test that ends early through a failed ASSERT, so the server's waiting write can go
    // on.
    ~WriteLock() { Release(); }
    void Release() {
        // Release runs twice when a test calls it and the destructor follows; the null pointer
        // makes the second call do nothing.
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Message for command 53, the slow request of these tests: its INSERT INTO user_mail_tab has to
// wait while a WriteLock is held.
std::string MailBytes(ClientSession& session) {
    json letter = {{"title", "t"}, {"context", "c"}, {"time", "2021-03-11 10:00:00"}};
    return session.requestBytes(53, {{"letter", letter}});
}

std::string VersionBytes() {
    return cli::RequestBytesFromJson(3, json::object());
}

int32_t NextReplyId(KorvaneClient& client, int timeoutMs = kReplyMs) {
    protocol::CCmdKorvaneReply reply;
    return client.receiveReply(reply, timeoutMs) == KorvaneClient::Wait::Frame ? reply.commandId
                                                                               : -1;
}

// A whole request frame: command id, then the message bytes.
std::string RequestFrame(int32_t commandId, std::string_view message) {
    std::string out;
    protocol::wire::AppendEnvelopeFrame(out, protocol::wire::kHeadKorvaneRequest, commandId,
                                        message);
    return out;
}

// The busy time-out of 20 s is twice kReplyMs, so a write held up by WriteLock keeps waiting until
// the test releases it instead of failing on its own. The settings end inside [Database]; a test
// that appends more has to start with a section header.
ServerOptions WithLanes(int lanes) {
    ServerOptions options;
    options.seedSql = korvane::test::SeedUsersSql();
    options.extraIni =
        "[Setting]\nServiceLanes=" + std::to_string(lanes) + "\n[Database]\nBusyTimeoutMs=20000\n";
    return options;
}

// Sends 34 for each (session, send number) before reading any reply, then
// the outcomes in the same order.
std::vector<std::string> LockAtOnce(std::vector<std::pair<ClientSession*, std::string>> locks) {
    for (auto& [session, number] : locks)
        EXPECT_TRUE(session->client().sendRequest(
            34, session->requestBytes(34, {{"send_number", number}})));
    std::vector<std::string> outcomes;
    for (auto& [session, number] : locks) {
        protocol::CCmdKorvaneReply reply;
        EXPECT_EQ(session->client().receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
        outcomes.push_back(cli::ReplyJsonFromBytes(34, reply.packager)["error_text"]);
    }
    return outcomes;
}

// The stock check of a lock runs outside every lock, with the number
// claimed: a claim of one number is never won twice, and a claim that fails
// on the stock leaves the number its user held before held all along.
TEST(LanesE2e, TwoConnectionsLockingOneSendNumberAtOnceOneWins) {
    constexpr const char* kOutOfStock = "库存不足,请联系管理员补足库存";
    ServerOptions options = WithLanes(4);
    for (const char* sql : {
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) "
             "VALUES ('I-CUP', '杯子', 'real')",
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) "
             "VALUES ('I-LID', '杯盖', 'real')",
             "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 09:00:00', 'I-CUP', 100, "
             "4, '新货', 1)",
             "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 09:00:00', 'I-CUP', 100, "
             "4, '新货', 2)",
             "INSERT INTO backend_Fennick_Logistics (SendNumber, State, item_name_1) VALUES "
             "('2021-03-11-999', 1, 'I-LID')",
         })
        options.seedSql.push_back(sql);
    constexpr int kRounds = 100;
    for (int i = 0; i < kRounds; ++i)
        options.seedSql.push_back(
            "INSERT INTO backend_Fennick_Logistics (SendNumber, State, item_name_1) VALUES "
            "('2021-03-11-" +
            std::to_string(100 + i) + "', 1, 'I-CUP')");
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession a = LoggedIn(server, korvane::test::kAdmin);
    ClientSession b = LoggedIn(server, korvane::test::kQuoted);

    for (int i = 0; i < kRounds; ++i) {
        const std::string number = "2021-03-11-" + std::to_string(100 + i);
        const std::vector<std::string> both = LockAtOnce({{&a, number}, {&b, number}});
        std::vector<std::string> sorted = both;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<std::string>{"", kHeld})) << number;
        // The winner claims an order out of stock while the other tries the
        // number the winner holds.
        ClientSession* winner = both[0].empty() ? &a : &b;
        ClientSession* loser = winner == &a ? &b : &a;
        EXPECT_EQ(LockAtOnce({{winner, "2021-03-11-999"}, {loser, number}}),
                  (std::vector<std::string>{kOutOfStock, kHeld}))
            << number;
    }
}

TEST(LanesE2e, ReissuesFromSeveralConnectionsNeverShareASendNumber) {
    constexpr int kClients = 4;
    constexpr int kEach = 10;
    ServerOptions options = WithLanes(4);
    for (const std::string& sql : ClerksSql(kClients)) options.seedSql.push_back(sql);
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    std::vector<ClientSession> clerks;
    for (int i = 0; i < kClients; ++i) clerks.push_back(LoggedInAs(server, i));

    for (int n = 0; n < kEach; ++n)
        for (ClientSession& clerk : clerks)
            ASSERT_TRUE(clerk.client().sendRequest(
                27, clerk.requestBytes(27, {{"reason", "破损"}, {"customer_name", "王"}})));
    for (ClientSession& clerk : clerks)
        for (int n = 0; n < kEach; ++n) {
            protocol::CCmdKorvaneReply reply;
            ASSERT_EQ(clerk.client().receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
            EXPECT_EQ(cli::ReplyJsonFromBytes(27, reply.packager)["error_text"], "");
        }

    std::set<std::string> numbers;
    int rows = 0;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.databasePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT SendNumber FROM backend_Fennick_Logistics", -1, &statement,
                       nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        numbers.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(rows, kClients * kEach);
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kClients * kEach));
}

TEST(LanesE2e, AWaitingStatementBlocksOnlyItsLaneAndItsConnectionsRepliesKeepTheirOrder) {
    ServerOptions options = WithLanes(4);
    const uint16_t statusPort = korvane::test::FreePort();
    // A section of its own after the ones from WithLanes; the status page is used below to look at
    // the lanes while one of them is blocked.
    options.extraIni += "[Status]\nAddress=127.0.0.1\nPort=" + std::to_string(statusPort) + "\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession writer = LoggedIn(server, korvane::test::kAdmin);
    ClientSession other = LoggedIn(server, korvane::test::kQuoted);

    // Declared after server, so it is destroyed first and the lock is gone before the fixture is
    // torn down.
    WriteLock lock(server.databasePath());
    // Long (a write that waits for the lock), then short ones behind it.
    ASSERT_TRUE(writer.client().sendRequest(53, MailBytes(writer)));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.client().sendRequest(3, VersionBytes()));
    // Wait until the write has reached the database. Without this the other connection could be
    // answered before any lane was blocked, and the test would prove nothing.
    ASSERT_NE(server.waitForOutput("INSERT INTO user_mail_tab"), std::string::npos);

    // The other connections are answered meanwhile, reads included.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(other.client().sendRequest(3, VersionBytes()));
        EXPECT_EQ(NextReplyId(other.client()), 3);
    }
    // A database read, which the write lock does not hold up. The expected text here is "0", not
    // the empty text of commands 27 and 34.
    EXPECT_EQ(Call(other, 8, json::object())["error_text"], "0");
    // The writer's short requests wait behind its long one.
    EXPECT_EQ(NextReplyId(writer.client(), 300), -1);
    // Its lane says what it runs.
    httplib::Client status("127.0.0.1", statusPort);
    auto metrics = status.Get("/metrics");
    ASSERT_TRUE(metrics);
    // Which lane serves the writer is not fixed, so all four are tried. The line looked for is,
    // for lane 2, korvane_lane_command{lane="2"} 53, and the newline after it keeps a longer
    // number such as 530 from matching.
    bool running = false;
    for (int lane = 1; lane <= 4; ++lane)
        running =
            running || metrics->body.find("korvane_lane_command{lane=\"" + std::to_string(lane) +
                                          "\"} 53\n") != std::string::npos;
    EXPECT_TRUE(running) << metrics->body;
    auto page = status.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("running command 53 for "), std::string::npos);

    lock.Release();
    // The replies come in the order of sending: the long write first, then the three version
    // checks that waited behind it.
    EXPECT_EQ(NextReplyId(writer.client()), 53);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NextReplyId(writer.client()), 3);
}

// The counterpart of the test above: with a single lane, even another connection's version check
// has to wait for the blocked write.
TEST(LanesE2e, OneLaneRunsEveryRequestOneAfterAnotherAsBefore) {
    ServerFixture server(WithLanes(1));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession writer = LoggedIn(server, korvane::test::kAdmin);
    ClientSession other = LoggedIn(server, korvane::test::kQuoted);

    WriteLock lock(server.databasePath());
    ASSERT_TRUE(writer.client().sendRequest(53, MailBytes(writer)));
    // The write must occupy the lane before the version check is sent, or the check could be
    // answered first.
    ASSERT_NE(server.waitForOutput("INSERT INTO user_mail_tab"), std::string::npos);
    ASSERT_TRUE(other.client().sendRequest(3, VersionBytes()));
    // One thread: the version check waits for the write.
    EXPECT_EQ(NextReplyId(other.client(), 300), -1);
    lock.Release();
    // Both replies arrive after the release, so the silence before it was waiting and not a lost
    // request.
    EXPECT_EQ(NextReplyId(writer.client()), 53);
    EXPECT_EQ(NextReplyId(other.client()), 3);
}

TEST(LanesE2e, TwoThousandInFlightOverFortyConnectionsAreAllAnswered) {
    constexpr int kConnections = 40;
    constexpr int kEach = 50;  // under the 64 in flight a connection may have
    ServerFixture server(WithLanes(4));
    ASSERT_TRUE(server.started()) << server.startError();
    // Plain clients without a login; the version check is answered for them too.
    std::vector<KorvaneClient> clients;
    for (int i = 0; i < kConnections; ++i) {
        clients.push_back(server.connect());
        ASSERT_TRUE(clients.back().isConnected());
    }
    // Everything is sent before anything is read: 2,000 requests in flight,
    // four times the receive queue's bound.
    const std::string version = VersionBytes();
    for (KorvaneClient& client : clients)
        for (int n = 0; n < kEach; ++n) ASSERT_TRUE(client.sendRequest(3, version));
    // Counted rather than asserted one by one, so that a failure shows how many of the 2,000
    // replies came. A missing reply counts as 0.
    int answered = 0;
    for (KorvaneClient& client : clients)
        for (int n = 0; n < kEach; ++n) answered += NextReplyId(client) == 3 ? 1 : 0;
    EXPECT_EQ(answered, kConnections * kEach);
    EXPECT_EQ(server.countInOutput("[AS]CMD:"), 0u);
}

// The frame time-out must run only while the server is willing to read. Two connections are
// stopped in the middle of a frame, one by its limit of requests in flight and one by the shared
// buffer budget, and both must outlive the time-out.
TEST(LanesE2e, FrameTheServerDoesNotReadIsNotTimedOutMeanwhile) {
    ServerOptions options = WithLanes(1);
    for (std::string& sql : ClerksSql(3)) options.seedSql.push_back(std::move(sql));
    // The limits fit the traffic below: four requests fill a connection, 99,000 bytes pass as a
    // frame and 150,000 do not, and three messages of 99,000 bytes (297,000) fit into the budget
    // while a fourth (396,000) does not.
    options.extraIni +=
        "[Korvane Server]\nFrameTimeoutSeconds=1\nMaxInFlightPerConnection=4\n"
        "MaxFrameBytes=100000\nMaxBufferedBytes=350000\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession writer = LoggedInAs(server, 0);
    ClientSession held = LoggedInAs(server, 1);
    ClientSession waiter = LoggedInAs(server, 2);
    const std::string version = RequestFrame(3, VersionBytes());

    // The only lane waits for the database's write lock.
    WriteLock lock(server.databasePath());
    ASSERT_TRUE(writer.client().sendRequest(53, MailBytes(writer)));
    ASSERT_NE(server.waitForOutput("INSERT INTO user_mail_tab"), std::string::npos);
    // Held back by its requests in flight in the middle of a frame: three
    // version checks and a request over MaxFrameBytes, whose rest is thrown
    // away as it is read.
    ASSERT_TRUE(held.client().sendRaw(version + version + version +
                                      RequestFrame(3, std::string(150000, 'x'))));
    // The notice shows that the server has begun on the oversized frame, so held is now stopped
    // inside it.
    ASSERT_NE(server.waitForOutput("more than MaxFrameBytes"), std::string::npos);
    // Three requests of 99 KB queued behind the write take most of the
    // budget; the next frame of 99 KB waits for room in it.
    const std::string filler = RequestFrame(999, std::string(99000, 'f'));
    // With the mail request these make four in flight for writer, exactly
    // MaxInFlightPerConnection.
    ASSERT_TRUE(writer.client().sendRaw(filler + filler + filler));
    // Time for the server to take in the fillers, so that the budget is used up before the
    // waiter's frame begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string waiting = RequestFrame(999, std::string(99000, 'w'));
    ASSERT_TRUE(waiter.client().sendRaw(waiting.substr(0, 1000)));

    // Two and a half time-outs later neither is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // The pause was 2.5 s against a time-out of 1 s, so a clock that kept running would have
    // closed both connections by now.
    EXPECT_EQ(server.countInOutput("frame not whole"), 0u);
    lock.Release();
    // The rest of the frame from byte 1000 on, then a version check. Its reply shows that the held
    // frame was taken up again at the right byte.
    ASSERT_TRUE(waiter.client().sendRaw(waiting.substr(1000) + version));
    EXPECT_EQ(NextReplyId(waiter.client()), 3);
    // Four replies with id 3: the three version checks and the oversized request, which was sent
    // as command 3 and is answered as well.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(NextReplyId(held.client()), 3) << n;
    EXPECT_EQ(NextReplyId(writer.client()), 53);
    EXPECT_EQ(server.countInOutput("frame not whole"), 0u);

    // Once the server reads, the clock runs again.
    ASSERT_TRUE(waiter.client().sendRaw(version.substr(0, 5)));
    // Only five bytes of a frame were sent and nothing holds the server back now, so the time-out
    // of 1 s has to strike.
    EXPECT_NE(server.waitForOutput("frame not whole after 1 s"), std::string::npos);
}

TEST(LanesE2e, RequestLargerThanTheLimitFromALoggedInClientIsAnsweredAndTheConnectionStays) {
    ServerOptions options = WithLanes(4);
    options.extraIni += "[Korvane Server]\nMaxFrameBytes=100000\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    // Sent in pieces, so that the server throws away what it has not read yet.
    const std::string big(300000, 'x');
    ASSERT_TRUE(admin.client().sendRequest(53, big));
    ASSERT_TRUE(admin.client().sendRequest(3, VersionBytes()));
    protocol::CCmdKorvaneReply reply;
    ASSERT_EQ(admin.client().receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
    EXPECT_EQ(reply.commandId, 53);
    EXPECT_EQ(cli::ReplyJsonFromBytes(53, reply.packager)["error_text"], "请求过大");
    EXPECT_EQ(NextReplyId(admin.client()), 3);
    EXPECT_NE(server.waitForOutput("request 53 of 300010 bytes refused, more than MaxFrameBytes "
                                   "(100000); the connection stays"),
              std::string::npos)
        << server.output();
    EXPECT_EQ(server.countInOutput("INSERT INTO user_mail_tab"), 0u);
}

}  // namespace

// A stop while clerks keep reissues in flight: the server stops taking at
// once, ends with 0, and every reissue whose reply a clerk got is stored.
TEST(LanesE2e, AStopUnderLoadDropsWhatIsQueuedAndKeepsEveryAnsweredWrite) {
    constexpr int kClients = 6;
    constexpr int kInFlight = 60;
    ServerOptions options = WithLanes(4);
    for (const std::string& sql : ClerksSql(kClients)) options.seedSql.push_back(sql);
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    std::vector<ClientSession> clerks;
    for (int i = 0; i < kClients; ++i) clerks.push_back(LoggedInAs(server, i));

    // Each clerk keeps kInFlight reissues on the wire, each with a name of
    // its own, until the server goes away.
    std::vector<std::vector<std::string>> answered(kClients);
    std::atomic<int> replies{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            ClientSession& clerk = clerks[static_cast<std::size_t>(c)];
            auto name = [c](int n) { return "c" + std::to_string(c) + "-" + std::to_string(n); };
            auto send = [&](int n) {
                return clerk.client().sendRequest(
                    27, clerk.requestBytes(27, {{"reason", "破损"}, {"customer_name", name(n)}}));
            };
            int sent = 0;
            while (sent < kInFlight && send(sent)) ++sent;
            for (int got = 0;; ++got) {
                protocol::CCmdKorvaneReply reply;
                if (clerk.client().receiveReply(reply, kReplyMs) != KorvaneClient::Wait::Frame)
                    return;
                ++replies;
                if (cli::ReplyJsonFromBytes(27, reply.packager)["error_text"] == "")
                    answered[static_cast<std::size_t>(c)].push_back(name(got));
                if (send(sent))
                    ++sent;
            }
        });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (replies.load() < 200 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(replies.load(), 200);

    const auto stopAt = std::chrono::steady_clock::now();
    auto stopped = std::async(std::launch::async, [&] { return server.stop(); });
    // A safety net far above what a stop takes.
    if (stopped.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ::kill(server.pid(), SIGKILL);
        for (auto& thread : threads) thread.join();
        FAIL() << "the server did not stop";
    }
    EXPECT_EQ(stopped.get(), 0);
    // What the stop took, for the record (not a limit).
    RecordProperty("stop_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - stopAt)
                                        .count()));
    for (auto& thread : threads) thread.join();
    EXPECT_NE(server.output().find("queued requests dropped unanswered"), std::string::npos);

    std::set<std::string> stored;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.databasePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT l.RealName FROM backend_Fennick_Logistics l JOIN "
                       "backend_Fennick_Reissue r ON r.NewSendNumber = l.SendNumber",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        stored.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    std::size_t acknowledged = 0;
    for (const auto& names : answered)
        for (const std::string& name : names) {
            ++acknowledged;
            EXPECT_EQ(stored.count(name), 1u) << name;
        }
    EXPECT_GT(acknowledged, 0u);
}
