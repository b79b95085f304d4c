// Password checks off the service lanes, through the real server over real
// sockets: a lane never waits for a hash, a connection's replies keep their
// order across its login, and a stop with checks in flight answers only
// what it has written.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "cli/ClientSession.h"
#include "mox/PasswordHash.h"

namespace {

using cli::ClientSession;
using cli::KorvaneClient;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

constexpr int kReplyMs = 10000;  // safety net only
constexpr const char* kPassword = "pw";

// Users 40.. with the account "hashed<i>" and the password "pw" as a hash,
// or "clear<i>" with it in clear when clear.
std::vector<std::string> UsersSql(int count, bool clear) {
    const std::string hash = mox::HashPassword(kPassword);
    std::vector<std::string> sql;
    for (int i = 0; i < count; ++i) {
        const std::string uid = std::to_string(40 + i + (clear ? 100 : 0));
        const std::string account = (clear ? "clear" : "hashed") + std::to_string(i);
        sql.push_back(
            "INSERT INTO backend_MemberManagement_ToolUser (Userid, Account, Password, "
            "PasswordHash, Authority, Repertory) VALUES (" +
            uid + ", '" + account + "', " + (clear ? "'pw', NULL" : "NULL, '" + hash + "'") +
            ", 3, 1)");
    }
    return sql;
}

ServerOptions Options(int lanes, int checkThreads, int hashed, int clear) {
    ServerOptions options;
    options.extraIni = "[Setting]\nServiceLanes=" + std::to_string(lanes) +
                       "\nPasswordCheckThreads=" + std::to_string(checkThreads) + "\n";
    options.seedSql = korvane::test::SeedUsersSql();
    for (bool isClear : {false, true})
        for (const std::string& sql : UsersSql(isClear ? clear : hashed, isClear))
            options.seedSql.push_back(sql);
    return options;
}

std::string LoginBytes(const std::string& account, const std::string& password) {
    return cli::RequestBytesFromJson(
        2, {{"account", account}, {"password", password}, {"client_time", cli::LocalClientTime()}});
}

// The stored hash and clear password of an account ("" for NULL).
std::pair<std::string, std::string> StoredPassword(const ServerFixture& server,
                                                   const std::string& account) {
    sqlite3* db = nullptr;
    sqlite3_open(server.databasePath().c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT PasswordHash, Password FROM backend_MemberManagement_ToolUser "
                       "WHERE Account = ?",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, account.c_str(), -1, SQLITE_TRANSIENT);
    std::pair<std::string, std::string> out;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite3_column_text(statement, column);
            return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        out = {text(0), text(1)};
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// One lane and one check thread: were the checks on the lane, every command
// 3 of the staff would wait behind a hash in turn with the logins.
TEST(PasswordChecksE2e, LoginsWithHashedPasswordsLeaveTheLaneToOtherConnections) {
    constexpr int kLogins = 8;
    ServerFixture server(Options(1, 1, kLogins, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession staff = korvane::test::LoggedIn(server, korvane::test::kAdmin);

    // Even ones with the right password, odd ones with a wrong one.
    std::vector<KorvaneClient> logins;
    for (int i = 0; i < kLogins; ++i) {
        logins.push_back(server.connect());
        ASSERT_TRUE(logins.back().isConnected());
    }
    for (int i = 0; i < kLogins; ++i)
        ASSERT_TRUE(logins[static_cast<std::size_t>(i)].sendRequest(
            2, LoginBytes("hashed" + std::to_string(i), i % 2 == 0 ? kPassword : "wrong")));

    // The staff's version checks, one at a time, until the last login is
    // answered.
    std::atomic<bool> loginsDone{false};
    std::atomic<int> staffReplies{0};
    std::thread timed([&] {
        while (!loginsDone.load()) {
            if (!staff.call(3, json::object(), kReplyMs))
                return;
            ++staffReplies;
        }
    });
    for (int i = 0; i < kLogins; ++i) {
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(logins[static_cast<std::size_t>(i)].receiveReply(reply, kReplyMs),
                  KorvaneClient::Wait::Frame);
        const json body = cli::ReplyJsonFromBytes(2, reply.packager);
        EXPECT_EQ(body["error_text"], i % 2 == 0 ? "" : "1") << i;
        EXPECT_EQ(body["success"], i % 2 == 0) << i;
    }
    const int beside = staffReplies.load();
    loginsDone.store(true);
    timed.join();
    // Eight hashes on one thread take over half a second; a version check
    // takes a millisecond or so. On the lane, the staff would get one reply
    // per hash.
    EXPECT_GT(beside, 4 * kLogins) << beside;
    EXPECT_NE(server.waitForOutput("login of \"hashed1\" from "), std::string::npos);
}

// A connection that pipelines its login and then commands that need it:
// they run only once the login is done, and every reply comes in request
// order. For a clear password the hash that replaces it is stored too.
TEST(PasswordChecksE2e, APipelinedLoginAndItsCommandsAreAnsweredInRequestOrder) {
    ServerFixture server(Options(4, 2, 1, 1));
    ASSERT_TRUE(server.started()) << server.startError();
    for (const char* account : {"hashed0", "clear0"}) {
        SCOPED_TRACE(account);
        ClientSession session(server.connect());
        KorvaneClient& client = session.client();
        ASSERT_TRUE(client.sendRequest(2, LoginBytes(account, kPassword)));
        const std::vector<std::pair<int, json>> after = {
            {3, json::object()},
            {36, {{"page_text", std::string("by ") + account}}},
            {3, json::object()},
            {36, {{"page_text", std::string("again ") + account}}},
        };
        for (const auto& [id, request] : after)
            ASSERT_TRUE(client.sendRequest(id, cli::RequestBytesFromJson(id, request)));
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(client.receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
        ASSERT_EQ(reply.commandId, 2);
        EXPECT_EQ(cli::ReplyJsonFromBytes(2, reply.packager)["error_text"], "");
        for (const auto& [id, request] : after) {
            ASSERT_EQ(client.receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
            EXPECT_EQ(reply.commandId, id);
        }
        const auto [hash, clear] = StoredPassword(server, account);
        EXPECT_TRUE(mox::VerifyPassword(kPassword, hash)) << hash;
        EXPECT_EQ(clear, "");
        session.client().close();
    }
}

// Logins of clear passwords (each answered one has written its hash) and of
// hashed ones, more than the check thread can do before the stop: the stop
// ends the server at once, and every login answered as a success has its
// hash stored.
TEST(PasswordChecksE2e, AStopWithChecksInFlightKeepsEveryAnsweredRehash) {
    constexpr int kLogins = 12;
    ServerFixture server(Options(4, 1, kLogins, kLogins));
    ASSERT_TRUE(server.started()) << server.startError();
    std::vector<KorvaneClient> clients;
    for (int i = 0; i < 2 * kLogins; ++i) {
        clients.push_back(server.connect());
        ASSERT_TRUE(clients.back().isConnected());
    }
    auto account = [](int i) { return (i % 2 == 0 ? "clear" : "hashed") + std::to_string(i / 2); };
    for (int i = 0; i < 2 * kLogins; ++i)
        ASSERT_TRUE(
            clients[static_cast<std::size_t>(i)].sendRequest(2, LoginBytes(account(i), kPassword)));

    // Once one reply came the check thread is busy with the next ones.
    std::atomic<int> replies{0};
    std::vector<std::future<bool>> answered;
    for (KorvaneClient& client : clients)
        answered.push_back(std::async(std::launch::async, [&client, &replies] {
            protocol::CCmdKorvaneReply reply;
            if (client.receiveReply(reply, kReplyMs) != KorvaneClient::Wait::Frame)
                return false;
            ++replies;
            return cli::ReplyJsonFromBytes(2, reply.packager)["error_text"] == "";
        }));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replies.load() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto stopped = std::async(std::launch::async, [&] { return server.stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the server did not stop";
    EXPECT_EQ(stopped.get(), 0);

    int successes = 0;
    for (int i = 0; i < 2 * kLogins; ++i) {
        if (!answered[static_cast<std::size_t>(i)].get())
            continue;
        ++successes;
        if (i % 2 == 0) {
            EXPECT_TRUE(mox::VerifyPassword(kPassword, StoredPassword(server, account(i)).first))
                << account(i);
        }
    }
    EXPECT_GT(successes, 0);
    // One check thread at 70-80 ms a hash cannot have done them all.
    EXPECT_LT(successes, 2 * kLogins);
    EXPECT_NE(server.output().find("logins waiting for their password check dropped unanswered"),
              std::string::npos)
        << server.output();
}

}  // namespace
