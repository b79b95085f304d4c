// Stock movements, reissues, returns and reprints through the real server and
// the client library, over a real socket.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "mox/Time.h"

namespace {

using cli::ClientSession;
using korvane::test::Call;
using korvane::test::LoggedIn;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

// Starts a server for each test, logs in through the client library and sends commands by number
// with JSON fields, checking what comes back over the socket. Seeded adds one shipped order to the
// shop data, which the reissue, return and reprint calls refer to. Within a test the calls build
// on each other: what one command records, later ones list, look up or print, so their order
// matters. A fresh fixture for each test lets the first reissue of the day expect the suffix -000.
ServerOptions Seeded() {
    ServerOptions options;
    options.seedSql = korvane::test::SeedShopSql();
    options.seedSql.push_back(
        "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, shipper, "
        "RealName, Phone, Address, province, city, county) VALUES ('2017-06-05-001', 'TB-1', "
        "'MEAL', 2, 'sf', '张三', '139', '某路 1 号', '江苏', '苏州', '吴中')");
    return options;
}

// Must give the date alone: it serves as both ends of a listing and, with "-000" added, as an
// expected send number.
std::string Today() {
    return mox::Time::now().convertToString(true);
}

TEST(StockBooksE2e, MovementsAreRecordedAndListedRightAfterAStart) {
    ServerFixture server(Seeded());
    // Stops the test at once, since the login and the calls after it need a running server.
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    // No command has loaded the item cache yet: the name is stored all the same.
    EXPECT_EQ("0", Call(admin, 10,
                        {{"item_body", "红色杯"},
                         {"cost", 3.456},
                         {"number", 5},
                         {"source", "工厂"},
                         {"warehouse_name", korvane::test::kWarehouse1}})["error_text"]);
    // The client's own text in "unused" and a warehouse that does not exist are both accepted. The
    // listing further down shows what became of them.
    EXPECT_EQ("0", Call(admin, 44,
                        {{"item_body", "红色杯"},
                         {"number", 1},
                         {"unused", "客户写的"},
                         {"warehouse_name", "别处"}})["error_text"]);

    json added = Call(admin, 9, {{"start_date", Today()}, {"end_date", Today()}});
    EXPECT_EQ("0", added["error_text"]);
    EXPECT_EQ(json::array({"红色杯"}), added["item_bodies"]);
    // Sent as 3.456 and listed as 3: the fraction is lost on the way.
    EXPECT_EQ(json::array({3}), added["costs"]);
    EXPECT_EQ(json::array({korvane::test::kWarehouse1}), added["warehouse_names"]);

    json repairs = Call(admin, 43, {{"start_date", ""}, {"end_date", ""}});
    // The description is the fixed "送修", not the text the client sent.
    EXPECT_EQ(json::array({"送修"}), repairs["descriptions"]);
    // The unknown warehouse "别处" was not kept by name and is listed as no warehouse.
    EXPECT_EQ(json::array({"无仓库类型"}), repairs["warehouse_names"]);
    // The repair appears in its own listing, not among the movements that command 11 lists.
    EXPECT_EQ(0u, Call(admin, 11, json::object())["expend_nums"].size());

    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    // The clerk lacks the authority for stock movements and gets "1".
    EXPECT_EQ("1", Call(clerk, 12, {{"item_body", "红色杯"}, {"number", 1}})["error_text"]);
}

TEST(StockBooksE2e, ReissueReturnAndReprintOfAShippedOrder) {
    ServerFixture server(Seeded());
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    json order = Call(admin, 29, {{"send_number", "2017-06-05-001"}});
    EXPECT_EQ("", order["error_text"]);
    EXPECT_EQ("顺丰", order["shipper_body"]);
    EXPECT_EQ("输入错误！", Call(admin, 29, {{"send_number", "2017-6-5-1"}})["error_text"]);

    // This command reports success with an empty text, where the stock movements answer "0".
    EXPECT_EQ("", Call(admin, 27,
                       {{"reason", "少发"},
                        {"source_send_number", "2017-06-05-001"},
                        {"customer_name", "张三"},
                        {"phone", "139"},
                        {"shipper_body", "顺丰"},
                        {"item_body_1", "红色杯"},
                        {"address", "某路 1 号"}})["error_text"]);
    // The seeded order belongs to another day, so numbering for today starts at -000.
    const std::string reissued = Today() + "-000";
    json items = Call(admin, 32, {{"send_number", reissued}});
    EXPECT_EQ("", items["error_text"]);
    EXPECT_EQ("红色杯", items["item_body_1"]);
    json reissues = Call(admin, 25, {{"start_date", Today()}, {"end_date", Today()}});
    EXPECT_EQ(json::array({reissued}), reissues["new_send_numbers"]);
    // The reissue order is an order like any other.
    json reissueOrder = Call(admin, 31, {{"send_number", reissued}});
    EXPECT_EQ("fnk_wuliaobufa", reissueOrder["order_type"]);

    EXPECT_EQ("", Call(admin, 26,
                       {{"reason", "破损"},
                        {"send_number", "2017-06-05-001"},
                        {"shipper_body", "顺丰"},
                        {"item_body_1", "红色杯"},
                        {"item_body_2", "红色杯"},
                        {"warehouse_name", korvane::test::kWarehouse2}})["error_text"]);
    // The filter takes the stored name sf, although the return was recorded with the body "顺丰".
    json returns = Call(admin, 24, {{"shipper", "sf"}});
    EXPECT_EQ("0", returns["error_text"]);
    EXPECT_EQ(json::array({"2017-06-05-001"}), returns["send_numbers"]);
    EXPECT_EQ(json::array({korvane::test::kWarehouse2}), returns["warehouse_names"]);

    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    EXPECT_EQ("1", Call(clerk, 24, json::object())["error_text"]);
    // The clerk, refused the returns just above, can record and list reprints. The item is sent by
    // its name I-RED because it is stored as given and only turned into "红色杯" when listed.
    EXPECT_EQ("0", Call(clerk, 47,
                        {{"reprint_send_number", "2017-06-05-009"},
                         {"shipper_body", "顺丰"},
                         {"item_1", "I-RED"},
                         {"send_number", "2017-06-05-001"}})["error_text"]);
    json reprints = Call(clerk, 46, json::object());
    EXPECT_EQ("0", reprints["error_text"]);
    EXPECT_EQ(json::array({"sf"}), reprints["shippers"]);
    EXPECT_EQ(json::array({"红色杯"}), reprints["item_bodies_1"]);
}

TEST(StockBooksE2e, AReissueOrderIsPrintedOnlyWhenItsItemsAreInStock) {
    ServerOptions options = Seeded();
    // This trade name is the Type that command 27 gives its orders. It has to be added before the
    // fixture is built from the options.
    options.seedSql.push_back(
        "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body) VALUES ('fnk_wuliaobufa', "
        "'物料补发')");
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    // An ASSERT, because the rest of the test prints the order made here.
    ASSERT_EQ("", Call(admin, 27,
                       {{"source_send_number", "2017-06-05-001"},
                        {"shipper_body", "顺丰"},
                        {"item_body_1", "红色杯"}})["error_text"]);
    const std::string reissued = Today() + "-000";
    // Refused while there is no "红色杯" in stock. The refusal must leave the order as it was, since
    // the same number is printed below.
    EXPECT_EQ("库存不足,请联系管理员补足库存",
              Call(admin, 34, {{"send_number", reissued}})["error_text"]);
    // Stock in the warehouse of the user who prints.
    ASSERT_EQ("0", Call(admin, 10,
                        {{"item_body", "红色杯"},
                         {"number", 1},
                         {"warehouse_name", korvane::test::kWarehouse1}})["error_text"]);
    // The one piece added covers the one item of the order, so the same request now succeeds.
    EXPECT_EQ("", Call(admin, 34, {{"send_number", reissued}})["error_text"]);
}

}  // namespace
