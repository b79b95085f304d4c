// Reference data, Taobao orders and the notice board through the real server
// and the client library, over a real socket.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "SessionCalls.h"

namespace {

using cli::ClientSession;
using korvane::test::Call;
using korvane::test::LoggedIn;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

// Each test starts its own server from these options, so what one test stores does not show up in
// another.
ServerOptions Seeded() {
    ServerOptions options;
    options.seedSql = korvane::test::SeedShopSql();
    return options;
}

// Follows one item from its insertion through the item listing to the base information, then
// checks that a repeated name and a user without the needed authority are refused.
TEST(RefdataE2e, MaintainedItemsReachTheBaseInformation) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    json inserted = Call(admin, 5,
                         {{"operation", 3},
                          {"item_name", "I-LID"},
                          {"item_body", "杯盖"},
                          {"item_type", "real"},
                          {"shipper", "sf"},
                          {"price", 5}});
    // A successful insert answers "request" here, where the listing below answers "0" and command
    // 4 an empty text.
    EXPECT_EQ("request", inserted["error_text"]);

    // The seeded item has no shipper body: its row keeps its place anyway.
    json listed = Call(admin, 5, {{"operation", 1}});
    EXPECT_EQ("0", listed["error_text"]);
    // One seeded item plus I-LID. The reply holds parallel lists matched by index, so each of them
    // must have two entries even where a cell is empty.
    ASSERT_EQ(2u, listed["item_names"].size());
    for (const char* list :
         {"item_bodies", "item_types", "shippers", "shipper_bodies", "flags", "prices"})
        EXPECT_EQ(2u, listed[list].size()) << list;

    json base = Call(admin, 4, json::object());
    EXPECT_EQ("", base["error_text"]);
    // Command 4 returns one object per item instead of parallel lists, with the new item ahead of
    // the seeded one.
    ASSERT_EQ(2u, base["items"].size());
    EXPECT_EQ("I-LID", base["items"][0]["item_name"]);
    EXPECT_EQ("顺丰", base["shippers"][0]["shipper_body"]);
    EXPECT_EQ(0, base["shippers"][0]["able"]);
    ASSERT_EQ(2u, base["warehouses"].size());
    EXPECT_EQ(korvane::test::kWarehouse1, base["warehouses"][0]["repertory_name"]);

    // Reloaded by command 4: the second insert is refused before the database.
    json again = Call(admin, 5, {{"operation", 3}, {"item_name", "I-LID"}, {"item_body", "x"}});
    // Only the name repeats, the body being a different one, so the refusal hangs on the name
    // alone.
    EXPECT_EQ("物料[I-LID]已存在", again["error_text"]);

    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    EXPECT_EQ("1", Call(clerk, 5, {{"operation", 1}})["error_text"]);
}

// Takes one order line through its states: imported as waiting, confirmed as shipped, listed,
// returned, and refused when returned again.
TEST(RefdataE2e, TaobaoOrderFromImportToReturn) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);

    // The mapping has to exist before the import, which translates the colour part 红 into the item
    // 红色杯 and stores the result with the order.
    EXPECT_EQ(
        "0",
        Call(admin, 40,
             {{"operation", 2}, {"new_taobao_body", "红"}, {"item_body", "红色杯"}})["error_text"]);
    // One order line, spread over parallel lists of one entry each. Both imports copy it and
    // differ only in mode: 0 stores the line as waiting, 1 confirms it as shipped.
    json line = {{"trade_bodies", {"杯子"}}, {"amounts", {2}},
                 {"customer_names", {"张"}}, {"phones", {"138"}},
                 {"addresses", {"苏州"}},    {"color_types", {"颜色：红"}},
                 {"order_ids", {"TB1"}},     {"shipped_markers", {"已发货"}}};
    json pending = line;
    pending["mode"] = 0;
    EXPECT_EQ("0", Call(clerk, 37, pending)["error_text"]);  // authority 1 may import
    json shipped = line;
    shipped["mode"] = 1;
    json confirmed = Call(clerk, 37, shipped);
    EXPECT_EQ(1, confirmed["shipped_count"]);

    // The clerk may import but not list, so the same session that succeeded with command 37 is
    // turned away by command 38.
    EXPECT_EQ("1", Call(clerk, 38, json::object())["error_text"]);
    json listed = Call(admin, 38, {{"order_id", "TB1"}});
    EXPECT_EQ("0", listed["error_text"]);
    // The listing shows the item body reached through the mapping, not the colour text that was
    // sent.
    EXPECT_EQ(json({"红色杯"}), listed["items_texts"]);

    // Order, trade body and colour type together pick the line to return, since one order can hold
    // several lines.
    json returned = {{"order_id", "TB1"}, {"trade_body", "杯子"}, {"color_type", "颜色：红"}};
    EXPECT_EQ("0", Call(admin, 41, returned)["error_text"]);
    EXPECT_EQ("该单已被弃，勿重复操作！", Call(admin, 41, returned)["error_text"]);
    // The refused second return added nothing: the order is listed once.
    EXPECT_EQ(json({"TB1"}), Call(admin, 39, json::object())["order_ids"]);
}

// Runs with the clerk's session alone, which shows that notices and mail do not need the
// administrator's authority.
TEST(RefdataE2e, NoticesAndMailForAnyUser) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);

    Call(clerk, 54, {{"message", {{"is_open", true}, {"context", "第一"}}}});
    json second = Call(clerk, 54, {{"message", {{"is_open", true}, {"context", "第二"}}}});
    EXPECT_EQ("0", second["error_text"]);
    ASSERT_EQ(2u, second["messages"].size());
    // Newest first. Posting the second notice closed the first, which was sent with is_open true
    // and now reads false.
    EXPECT_EQ("第二", second["messages"][0]["context"]);
    EXPECT_EQ(false, second["messages"][1]["is_open"]);
    EXPECT_EQ(second["messages"], Call(clerk, 56, json::object())["messages"]);

    EXPECT_EQ("0", Call(clerk, 53,
                        {{"letter",
                          {{"type", "A"},
                           {"to_id", "8"},
                           {"context", "你好"},
                           {"time", "2026-03-01 12:00:00"}}}})["error_text"]);
    // The time is sent with slashes and without leading zeros on purpose; it must come back in the
    // same form as the first letter's.
    EXPECT_EQ("0", Call(clerk, 53,
                        {{"letter",
                          {{"type", "A"},
                           {"to_id", "8"},
                           {"context", "再见"},
                           {"time", "2026/3/1 13:00:00"}}}})["error_text"]);
    // Both bounds name the same day in two spellings. Finding the letter of 13:00 shows that the
    // last day counts beyond its midnight.
    json mail =
        Call(clerk, 52, {{"type", "A"}, {"first_day", "2026/3/1"}, {"last_day", "2026-3-1"}});
    ASSERT_EQ(2u, mail["letters"].size());
    EXPECT_EQ("再见", mail["letters"][0]["context"]);
    EXPECT_EQ("2026-03-01 13:00:00", mail["letters"][0]["time"]);
    EXPECT_EQ("你好", mail["letters"][1]["context"]);
    // The day has the right shape but is not in the calendar, and the error text repeats it as it
    // was sent.
    EXPECT_EQ("日期格式错误[2026-02-30]", Call(clerk, 52,
                                               {{"type", "A"},
                                                {"first_day", "2026-02-30"},
                                                {"last_day", "2026-03-01"}})["error_text"]);
}

}  // namespace
