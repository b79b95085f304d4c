// Print locks and the stock commands through the real server and the client
// library, over real sockets.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "cli/ClientSession.h"

namespace {

using cli::ClientSession;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

constexpr int kReplyMs = 10000;  // safety net only
// Compared whole with EXPECT_EQ, so any change of wording or punctuation in the server's text
// fails these tests.
constexpr const char* kHeld = "该条数据正在被他人打印！！！";
constexpr const char* kOutOfStock = "库存不足,请联系管理员补足库存";

// I-CUP is in stock in warehouses 1 and 2, I-LID nowhere; no snapshot yet.
ServerOptions Seeded() {
    ServerOptions options;
    options.seedSql = korvane::test::SeedUsersSql();
    // The values of a stock addition run time, item, cost, units, remark, warehouse: I-CUP gets 4
    // units in warehouse 1 and 1 in warehouse 2. The two orders take one item each, 001 one that
    // is in stock and 002 one that is not.
    for (const char* sql : {
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price) "
             "VALUES ('I-CUP', '杯子', 'real', 10)",
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) "
             "VALUES ('I-LID', '杯盖', 'real')",
             "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 09:00:00', 'I-CUP', 8, 4, "
             "'新货', 1)",
             "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 09:00:00', 'I-CUP', 2, 1, "
             "'新货', 2)",
             "INSERT INTO backend_Fennick_Logistics (SendNumber, State, item_name_1) "
             "VALUES ('2021-03-11-001', 1, 'I-CUP')",
             "INSERT INTO backend_Fennick_Logistics (SendNumber, State, item_name_1) "
             "VALUES ('2021-03-11-002', 1, 'I-LID')",
         })
        options.seedSql.push_back(sql);
    return options;
}

// Uses EXPECT because gtest's ASSERT macros return no value and cannot stand in a function that
// returns a session. A failed login is therefore recorded and the session is still handed back.
ClientSession LoggedIn(const ServerFixture& server, const korvane::test::TestUser& user) {
    ClientSession session(server.connect());
    EXPECT_TRUE(session.client().isConnected()) << session.client().error();
    auto reply = session.login(user.account, user.password, kReplyMs);
    // The reply is tested first, so a timeout fails the expectation instead of dereferencing an
    // empty optional.
    EXPECT_TRUE(reply && (*reply)["error_text"] == "") << user.account;
    return session;
}

// A missing reply is recorded as a failure; the empty object returned in its place makes a field
// lookup give null.
json Call(ClientSession& session, int id, json request) {
    auto reply = session.call(id, std::move(request), kReplyMs);
    EXPECT_TRUE(reply.has_value()) << "no reply to command " << id;
    return reply.value_or(json::object());
}

// An empty text means the lock was granted, kHeld that another session has it.
std::string Lock(ClientSession& session, const char* sendNumber) {
    return Call(session, 34, {{"send_number", sendNumber}})["error_text"];
}

TEST(StockE2e, PrintLockHeldUntilNoticeOrLogout) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);   // warehouse 1
    ClientSession other = LoggedIn(server, korvane::test::kQuoted);  // warehouse 2

    EXPECT_EQ("", Lock(admin, "2021-03-11-001"));
    EXPECT_EQ(kHeld, Lock(other, "2021-03-11-001"));

    // Notice 35 has no reply; the version check after it on the same
    // connection is answered only once the notice has run.
    admin.call(35, json::object(), kReplyMs);
    Call(admin, 3, {{"client_version", "x"}});
    EXPECT_EQ("", Lock(other, "2021-03-11-001"));
    // Admin is refused now, which shows that the lock changed hands and was not merely dropped.
    EXPECT_EQ(kHeld, Lock(admin, "2021-03-11-001"));

    // Taken before the close, so that output from the earlier release cannot satisfy the wait. The
    // wait itself is needed because a close has no reply: admin's next request could otherwise
    // reach the server before it has handled the disconnect.
    const std::size_t mark = server.output().size();
    other.client().close();
    ASSERT_NE(std::string::npos, server.waitForOutput("的用户释放", mark));
    EXPECT_EQ("", Lock(admin, "2021-03-11-001"));
}

TEST(StockE2e, BulkLockStopsAtAnOrderOutOfStock) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    ClientSession other = LoggedIn(server, korvane::test::kQuoted);

    json bulk = Call(admin, 42, {{"send_numbers", {"2021-03-11-001", "2021-03-11-002"}}});
    EXPECT_EQ(kOutOfStock, bulk["error_text"]);
    EXPECT_EQ(kHeld, Lock(other, "2021-03-11-001"));  // the first one was locked
    // Command 42 reports success as "0", where command 34 uses an empty text; a list without
    // orders is a success too.
    EXPECT_EQ("0", Call(other, 42, {{"send_numbers", json::array()}})["error_text"]);
}

TEST(StockE2e, OverviewWithTheCorrectionsOfTheSettingsAndStockPerWarehouse) {
    ServerOptions options = Seeded();
    options.extraIni = "[StockCorrections]\nI-CUP=2\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    json overview = Call(admin, 14, json::object());
    EXPECT_EQ("0", overview["error_text"]);
    EXPECT_EQ(json({"杯子", "杯盖"}), overview["item_bodies"]);
    // 4 + 1 units plus the correction of 2 make 7. Both orders still wait (State 1), so nothing is
    // taken off, and 7 at a price of 10 are worth 70. I-LID was seeded without a price, which
    // shows as -1 and gives a value of 0.
    EXPECT_EQ(json({7, 0}), overview["units_added"]);
    EXPECT_EQ(json({7, 0}), overview["units_on_hand"]);
    EXPECT_EQ(json({70, 0}), overview["stock_values"]);
    EXPECT_EQ(json({10, -1}), overview["prices"]);

    json now = Call(admin, 15, json::object());
    EXPECT_EQ("", now["error_text"]);
    EXPECT_EQ(json({"杯子", "杯盖"}), now["item_bodies"]);
    // The correction is not part of these figures: 4 and 1 make 5 here, against 7 in the overview.
    EXPECT_EQ(json({"4", "0"}), now["suzhou_stocks"]);
    EXPECT_EQ(json({"1", "0"}), now["shanghai_stocks"]);
    EXPECT_EQ(json({"5", "0"}), now["total_stocks"]);

    json saved = Call(admin, 48, {{"start_date", ""}, {"end_date", ""}});
    EXPECT_EQ("0", saved["error_text"]);
    EXPECT_TRUE(saved["item_bodies"].empty());

    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    EXPECT_EQ("1", Call(clerk, 14, json::object())["error_text"]);
}

}  // namespace
