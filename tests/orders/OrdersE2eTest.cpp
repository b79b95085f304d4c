// The order logistics through the real server and the client library, over a
// real socket, with a local stand-in for the message service.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeMns.h"
#include "ServerFixture.h"
#include "SessionCalls.h"

namespace {

using cli::ClientSession;
using korvane::test::Call;
using korvane::test::FakeMns;
using korvane::test::LoggedIn;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

// Takes a running FakeMns because its endpoint goes into the server's ini text. The users are
// seeded first, then one shipper, one two-item set meal and its product code HX-1. The ini text
// ends with a newline, so a test can append a further section to it.
ServerOptions Seeded(const FakeMns& mns) {
    ServerOptions options;
    options.seedSql = korvane::test::SeedUsersSql();
    for (const char* sql : {
             "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) "
             "VALUES ('haixin', '海信', 1)",
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-CUP', '杯子')",
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-LID', '杯盖')",
             "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2) "
             "VALUES ('M-SET', '杯子套装', 'I-CUP', 'I-LID')",
             "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) "
             "VALUES ('HX-1', '杯子套装')",
         })
        options.seedSql.push_back(sql);
    options.extraIni = "[Sms]\nMnsEndpoint=" + mns.endpoint() +
                       "\nMnsAccessKeyId=LTAI0123456789ab\n"
                       "MnsAccessKeySecret=0123456789abcdefghijABCDEFGHIJ\nSignName=科瓦纳\n"
                       "MnsMessageNamespace=http://mns.example/doc/v1/\n";
    return options;
}

// One order of an import request; the other fields are the same for all.
struct ImportLine {
    // The id stands first so that {"E1"} sets it alone and leaves the rest at their defaults.
    // Lines are built by position, as in {"E2", "1", longName}, so changing the order of the
    // fields changes what those tests send.
    std::string orderId;
    std::string price = "59.90";
    std::string name = "王五";
    std::string code = "HX-1";
    std::string phone = "13900000000";
};

// An import request is twelve parallel lists in which index i of each list belongs to order i.
// Every line therefore adds exactly one entry to each list, even to the unused one. The lists are
// created first as empty arrays, so a request without lines still contains them all.
json ImportLines(const std::vector<ImportLine>& lines) {
    json r = {{"source", "haixin"}};
    for (const char* list :
         {"product_codes", "consignee_names", "phones", "provinces", "cities", "counties",
          "unused_list", "addresses", "order_ids", "create_dates", "prices", "quantities"})
        r[list] = json::array();
    for (const auto& line : lines) {
        r["product_codes"].push_back(line.code);
        r["consignee_names"].push_back(line.name);
        r["phones"].push_back(line.phone);
        r["provinces"].push_back("江苏");
        r["cities"].push_back("苏州");
        r["counties"].push_back("吴中");
        r["unused_list"].push_back("");
        r["addresses"].push_back("东吴路1号");
        r["order_ids"].push_back(line.orderId);
        r["create_dates"].push_back("2026/3/5 10:00");
        r["prices"].push_back(line.price);
        r["quantities"].push_back("1");
    }
    return r;
}

json Import(const std::vector<std::string>& orderIds) {
    std::vector<ImportLine> lines;
    for (const auto& id : orderIds) lines.push_back({id});
    return ImportLines(lines);
}

// order id -> price of every waiting parcel (command 16).
std::map<std::string, std::string> WaitingPrices(ClientSession& session) {
    std::map<std::string, std::string> prices;
    const json waiting = Call(session, 16, json::object());
    // Keyed by order id, so two waiting rows with the same id would count once in the map's size.
    for (const auto& row : waiting["rows"]) prices[row["order_id"]] = row["price"];
    return prices;
}

// Follows O1 through import, listing, shipping, its text message and the shipped list, while O2
// stays behind as the order that none of these steps may touch.
TEST(OrdersE2e, AnOrderFromImportToShippedWithItsTextMessage) {
    // Declared before the server because the server's settings need its endpoint. Locals are
    // destroyed in reverse order, so the service also outlives the server that posts to it.
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    json imported = Call(admin, 33, Import({"O1", "O2"}));
    EXPECT_EQ("0", imported["error_text"]);
    EXPECT_EQ(2, imported["inserted"]);
    // The same ids again count as existing and add no rows, which the two-row listing below
    // confirms.
    EXPECT_EQ(2, Call(admin, 33, Import({"O1", "O2"}))["existing"]);

    json waiting = Call(admin, 16, json::object());
    ASSERT_EQ(2u, waiting["rows"].size());
    EXPECT_EQ("O2", waiting["rows"][0]["order_id"]);  // newest send number first
    EXPECT_EQ("杯子套装", waiting["rows"][0]["type_body"]);
    // The imported "59.90" is stored as 5900: the whole part times 100, with the fraction dropped.
    EXPECT_EQ("5900", waiting["rows"][0]["price"]);
    // O2 was numbered last and is listed first, so row 1 is O1, the order shipped below.
    const std::string sendNumber = waiting["rows"][1]["send_number"];

    // The message service holds its answer: the reply must not wait for it.
    mns.hold();
    json shipped = Call(admin, 19,
                        {{"state", 2},
                         {"shipper_body", "海信"},
                         {"order_id", "O1"},
                         {"express_company", "顺丰"},
                         {"express_number", "SF1"},
                         {"warehouse_name", korvane::test::kWarehouse2},
                         {"send_number", sendNumber},
                         {"consignee_name", "王五"},
                         {"phone", "13900000000"},
                         {"address", "东吴路1号"}});
    EXPECT_EQ(1, shipped["shipped"]);
    EXPECT_EQ("0", shipped["error_text"]);
    // The request has reached the service but is still unanswered, so no response code may be in
    // the log yet. It can appear only after release(), which proves that the reply to command 19
    // did not depend on it.
    ASSERT_TRUE(mns.waitFor(1));
    EXPECT_EQ(std::string::npos, server.output().find("respond code"));
    mns.release();
    EXPECT_NE(std::string::npos,
              server.waitForOutput("HttpPostFennickTrade:HttpPost respond code = 201"));
    EXPECT_NE(std::string::npos, mns.received()[0].body.find("SMS_71205108"));

    json sent = Call(admin, 17, {{"send_number", sendNumber}});
    ASSERT_EQ(1u, sent["rows"].size());
    EXPECT_EQ(korvane::test::kWarehouse2, sent["rows"][0]["repertory_name"]);
    // Both ids are asked for, but only O1 has been shipped, so both reply lists hold just its
    // entry.
    json check = Call(admin, 30, {{"order_ids", {"O1", "O2"}}});
    EXPECT_EQ(json({"O1"}), check["order_ids"]);
    EXPECT_EQ(json({"SF1"}), check["express_numbers"]);
}

// Moves one order through drop (20), restore (21) and hand-over (22), checking after each step
// which list shows it.
TEST(OrdersE2e, ADroppedOrderIsRestoredAndHandedToAThirdParty) {
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    ASSERT_EQ(1, Call(clerk, 33, Import({"O1"}))["inserted"]);  // authority 1 may import
    const std::string sendNumber = Call(admin, 16, json::object())["rows"][0]["send_number"];
    const json parcel = {{"send_number", sendNumber}, {"shipper_body", "海信"}, {"order_id", "O1"}};

    // The clerk may import but not drop. The admin's identical request succeeds right afterwards,
    // so the refused attempt has left the order droppable.
    EXPECT_EQ("1", Call(clerk, 20, parcel)["error_text"]);
    json dropped = Call(admin, 20, parcel);
    EXPECT_EQ("0", dropped["error_text"]);
    EXPECT_EQ(1, dropped["result_code"]);
    EXPECT_EQ(json({"O1"}), Call(admin, 23, json::object())["order_ids"]);
    // A restore answers with 40, the state of a dropped order, and the dropped list is empty
    // afterwards.
    EXPECT_EQ(40, Call(admin, 21, parcel)["result_code"]);
    EXPECT_TRUE(Call(admin, 23, json::object())["order_ids"].empty());

    json handed =
        Call(admin, 22,
             {{"send_number", sendNumber}, {"express_number", "ZT1"}, {"express_company", "中通"}});
    // Command 22 reports success with an empty text, unlike commands 19 and 20, which answer "0".
    EXPECT_EQ("", handed["error_text"]);
    ASSERT_TRUE(mns.waitFor(1));
    EXPECT_NE(std::string::npos, mns.received()[0].body.find("ZT1"));
    json third = Call(admin, 18, json::object());
    ASSERT_EQ(1u, third["rows"].size());
    EXPECT_EQ("30", third["rows"][0]["state"]);
}

// The first two batches each pair a valid line, E1, with a bad one. Nothing of them may be stored,
// so E1 must not turn up in the final price map.
TEST(OrdersE2e, AnImportIsRefusedWholeOrStoredWithThePricesItsDigitsGive) {
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    // One character more than the 100 that the RealName column takes.
    const std::string longName(101, 'x');
    struct Case {
        const char* what;
        std::vector<ImportLine> lines;
        std::string errorText;
        int inserted;
    } cases[] = {
        {"an empty order id", {{"E1"}, {""}}, "导入数据中有空的订单号", 0},
        {"a name longer than its column",
         {{"E1"}, {"E2", "1", longName}},
         "导入数据超长[RealName 最多 100 个字符][订单号 E2]",
         0},
        {"prices",
         {{"P1", "-5"}, {"P2", " 12"}, {"P3", "99999999999999999999"}, {"P4", "12.99"}},
         "0",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json reply = Call(admin, 33, ImportLines(c.lines));
        EXPECT_EQ(c.errorText, reply["error_text"]);
        EXPECT_EQ(c.inserted, reply["inserted"]);
    }
    // Only "12.99" begins with usable digits and gives 12 * 100 = 1200. The minus sign, the
    // leading blank and the value too large for 64 bits each give 0, and the orders are still
    // stored. The comparison covers the whole map, so a row left over from a refused batch would
    // fail it too.
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"P1", "0"}, {"P2", "0"}, {"P3", "0"}, {"P4", "1200"}}),
        WaitingPrices(admin));
    EXPECT_NE(std::string::npos, server.waitForOutput("订单号 P3 的价格超出 64 位整数"));

    // A product code without a mapping is counted in the reply and named in the log together with
    // its number of orders.
    json unmapped = Call(admin, 33, ImportLines({{"U1", "1", "王五", "HX-404"}}));
    EXPECT_EQ(1, unmapped["unmapped"]);
    EXPECT_NE(std::string::npos, server.waitForOutput("产品编码没有海信映射：HX-404（1 单）"));
}

// With two rows per transaction, A1 and A2 are committed before A3 repeats A1's phone and hits the
// unique index. A4 has a phone of its own but shares A3's transaction, so it is lost as well and
// the count stays at 2.
TEST(OrdersE2e, AFailedImportKeepsTheTransactionsCommittedBeforeIt) {
    FakeMns mns;
    ServerOptions options = Seeded(mns);
    // Opens a new ini section after the [Sms] one, so it has to be appended, not placed among the
    // keys of that section.
    options.extraIni += "[Database]\nImportBatchRows=2\n";
    // The third order's insert is refused by the database.
    options.seedSql.push_back(
        "CREATE UNIQUE INDEX ux_phone_test ON backend_Fennick_Logistics (Phone)");
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    const json batch = ImportLines({{"A1", "1", "王五", "HX-1", "P1"},
                                    {"A2", "1", "王五", "HX-1", "P2"},
                                    {"A3", "1", "王五", "HX-1", "P1"},
                                    {"A4", "1", "王五", "HX-1", "P4"}});
    json failed = Call(admin, 33, batch);
    // The text comes from a database failure, so the test only requires that it is not the success
    // value "0".
    EXPECT_NE("0", failed["error_text"]);
    EXPECT_EQ(2, failed["inserted"]);
    EXPECT_EQ(2u, WaitingPrices(admin).size());

    // With the index gone, the unchanged batch can be sent again: A1 and A2 are recognised as
    // existing, and only A3 and A4 are inserted.
    ServerFixture::RunSql(server.databasePath(), {"DROP INDEX ux_phone_test"});
    json again = Call(admin, 33, batch);
    EXPECT_EQ("0", again["error_text"]);
    EXPECT_EQ(2, again["inserted"]);
    EXPECT_EQ(2, again["existing"]);
    EXPECT_EQ(4u, WaitingPrices(admin).size());
}
constexpr const char* kNoSuchOrder = "查不到订单号！";
// The answer to a print lock request (34) while another session holds the lock on that send
// number.
constexpr const char* kHeld = "该条数据正在被他人打印！！！";

// Request for command 19. The row is found by send number and shipper text together, so a test can
// make it miss by changing either one.
json Shipment(const std::string& sendNumber, const char* orderId, const char* shipperBody,
              const char* expressNumber) {
    return {{"state", 2},
            {"shipper_body", shipperBody},
            {"order_id", orderId},
            {"express_company", "顺丰"},
            {"express_number", expressNumber},
            {"warehouse_name", korvane::test::kWarehouse1},
            {"send_number", sendNumber},
            {"consignee_name", "王五"},
            {"phone", "13900000000"},
            {"address", "东吴路1号"}};
}

// Request for command 51 with a single line, again as parallel lists. It carries no send number,
// so the order id is what ties the line to a parcel.
json ErpShipment(const char* orderId, const char* expressNumber) {
    return {{"order_ids", {orderId}},
            {"status_texts", {"已发货"}},
            {"express_companies", {"中通"}},
            {"express_numbers", {expressNumber}},
            {"warehouse_names", {korvane::test::kWarehouse1}}};
}

// One parcel of I-CUP shipped from warehouse 1 yesterday, before today's
// snapshot, which therefore holds one cup there; another parcel of a cup
// waits. Reissue order rows have no order id.
ServerOptions WithStock(const FakeMns& mns) {
    ServerOptions options = Seeded(mns);
    const std::string today = korvane::test::LocalTimeText().substr(0, 10);
    const std::string yesterday = korvane::test::LocalTimeText(-86400);
    // Every entry has to be a std::string. The loop deduces one element type for the whole list,
    // so a bare literal next to the concatenated strings would not compile, which is why the plain
    // statements are wrapped.
    for (const std::string& sql : {
             std::string("UPDATE user_malls_itemlist_tab SET item_type = 'real' WHERE "
                         "item_name = 'I-CUP'"),
             "INSERT INTO backend_Fennick_RepertorySave VALUES ('" + today +
                 " 02:00:00', '', 0, 1, 0, 1, 'I-CUP')",
             "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, State, shipper, Type, "
             "RepertoryID, FinallyPrintTime, item_name_1) VALUES ('2026-03-04-000', 'O-SENT', 2, "
             "'haixin', 'M-SET', 1, '" +
                 yesterday + "', 'I-CUP')",
             std::string("INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, State, "
                         "shipper, Type, Phone, CreateDate, item_name_1) VALUES "
                         "('2026-03-05-000', 'O-WAIT', 1, 'haixin', 'M-SET', '13900000000', "
                         "'2026-03-05 10:00:00', 'I-CUP')"),
             std::string("INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, State, "
                         "shipper, Type, item_name_1) VALUES ('2026-03-05-001', '', 1, 'haixin', "
                         "'fnk_wuliaobufa', 'I-LID')"),
         })
        options.seedSql.push_back(sql);
    return options;
}

// O-SENT was shipped yesterday, so today's snapshot of one cup already allows for it. Sending it
// again by command 19 or 51 may change its express number but must not take a second cup, which
// would leave 0 and nothing for O-WAIT.
TEST(OrdersE2e, AParcelShippedAgainLeavesTheStockAsItWas) {
    FakeMns mns;
    ServerFixture server(WithStock(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);  // warehouse 1
    // The stock in warehouse 1 as the check of a print lock (34, released by
    // its notice 35) and command 15 see it.
    auto stockSeen = [&](std::string& lock) {
        // An empty text means that the lock was granted. The notice 35 then gives it back, so each
        // later round can ask for the same parcel again.
        lock = Call(admin, 34, {{"send_number", "2026-03-05-000"}})["error_text"];
        admin.call(35, json::object(), korvane::test::kReplyMs);
        json now = Call(admin, 15, json::object());
        EXPECT_EQ("杯子", now["item_bodies"][0]);
        // The stock lists run parallel to item_bodies, so index 0 is the cup whose name has just
        // been checked.
        return now["suzhou_stocks"][0].get<std::string>();
    };
    std::string lock;
    ASSERT_EQ("1", stockSeen(lock));
    ASSERT_EQ("", lock);

    struct Case {
        int command;
        json request;
    } cases[] = {
        {19, Shipment("2026-03-04-000", "O-SENT", "海信", "SF2")},
        {51, ErpShipment("O-SENT", "ZT2")},
        {19, Shipment("2026-03-04-000", "O-SENT", "海信", "SF3")},
    };
    // Stock and lock are checked after each shipment, not only at the end, so a failure names the
    // command that caused it.
    for (const Case& c : cases) {
        json reply = Call(admin, c.command, c.request);
        EXPECT_EQ("0", reply["error_text"]) << c.command;
        EXPECT_EQ("1", stockSeen(lock)) << c.command;
        EXPECT_EQ("", lock) << c.command;
    }
    json sent = Call(admin, 17, {{"send_number", "2026-03-04-000"}});
    ASSERT_EQ(1u, sent["rows"].size());
    // The last of the three numbers wins, so the repeated shipments did take effect and the
    // unchanged stock is not due to their being ignored.
    EXPECT_EQ("SF3", sent["rows"][0]["express_num"]);
    // The shipping mark keeps yesterday's date; a mark moved to today would fall on the snapshot's
    // own day. Only the date part is compared, because the time of day has moved on since the row
    // was seeded.
    EXPECT_EQ(korvane::test::LocalTimeText(-86400).substr(0, 10),
              sent["rows"][0]["finally_print_time"].get<std::string>().substr(0, 10));
}

// O-WAIT is the right order id in both failing shipments, so they show that an order id alone does
// not select a row.
TEST(OrdersE2e, AShipmentOfNoRowAndAnErpLineWithoutOrderIdChangeNothing) {
    FakeMns mns;
    ServerFixture server(WithStock(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    ClientSession other = LoggedIn(server, korvane::test::kQuoted);
    // The admin holds this lock through both failed shipments. The second user's request has to be
    // refused each time, since a shipment that changed no row must not release it.
    ASSERT_EQ("", Call(admin, 34, {{"send_number", "2026-03-05-000"}})["error_text"]);

    struct Case {
        const char* sendNumber;
        const char* shipperBody;
    } cases[] = {
        {"2026-03-05-999", "海信"},  // no such send number
        {"2026-03-05-000", "顺丰"},  // not of that shipper
    };
    for (const Case& c : cases) {
        json reply = Call(admin, 19, Shipment(c.sendNumber, "O-WAIT", c.shipperBody, "SF9"));
        EXPECT_EQ(0, reply["shipped"]) << c.sendNumber;
        EXPECT_EQ(kNoSuchOrder, reply["error_text"]) << c.sendNumber;
        // The print lock is still the admin's.
        EXPECT_EQ(kHeld, Call(other, 34, {{"send_number", "2026-03-05-000"}})["error_text"]);
    }

    // Remembers the length of the log, so that the wait below looks only at output written after
    // this point.
    const std::size_t mark = server.output().size();
    // The skipped line is reported in the log only, and the reply is still "0". The seeded reissue
    // row has an empty order id, so a plain match on the empty text would have marked it as
    // shipped.
    EXPECT_EQ("0", Call(admin, 51, ErpShipment("", "ZT9"))["error_text"]);
    EXPECT_NE(std::string::npos,
              server.waitForOutput("第 1 行订单号为空，未导入（快递单号 ZT9）", mark));
    json waiting = Call(admin, 16, json::object());
    ASSERT_EQ(2u, waiting["rows"].size());
    // Covers the ordinary parcel and the reissue row: both are still waiting and neither has taken
    // an express number.
    for (const json& row : waiting["rows"]) {
        EXPECT_EQ("1", row["state"]);
        EXPECT_EQ("", row["express_num"]);
    }

    // The parcel itself ships; its message is the only one sent.
    json shipped = Call(admin, 19, Shipment("2026-03-05-000", "O-WAIT", "海信", "SF1"));
    EXPECT_EQ(1, shipped["shipped"]);
    ASSERT_TRUE(mns.waitFor(1));
    // Exactly one message in total also shows that the two failed shipments and the skipped line
    // sent none.
    ASSERT_EQ(1u, mns.received().size());
    EXPECT_NE(std::string::npos, mns.received()[0].body.find("SF1"));
}

// The seed has rows for commands 16 and 17 but none in state 30 or 40. Commands 18 and 23 would
// list nothing even for a good range, so they appear only with refused dates.
TEST(OrdersE2e, AListingDateThatIsNotADateIsRefused) {
    FakeMns mns;
    ServerFixture server(WithStock(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    struct Case {
        int command;
        const char* rows;  // the list that holds one entry per row
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {16, "rows", "2024-13-05", "2030-01-01", "日期格式错误[2024-13-05]"},
        {17, "rows", "2020-01-01", "2030-02-30", "日期格式错误[2030-02-30]"},
        {18, "rows", "", "12/31", "日期格式错误[12/31]"},
        {23, "order_ids", "下周", "2030-01-01", "日期格式错误[下周]"},
        {16, "rows", "2020-01-01", "2030-01-01", "0"},
        {17, "rows", "2020-01-01", "2030-01-01", "0"},
    };
    for (const Case& c : cases) {
        json reply = Call(admin, c.command, {{"date_from", c.from}, {"date_to", c.to}});
        EXPECT_EQ(c.error, reply["error_text"]) << c.command << " " << c.from << " " << c.to;
        // Checks both directions at once: an accepted range must return rows and a refused one
        // must return none.
        EXPECT_EQ(std::string(c.error) == "0", !reply[c.rows].empty()) << c.command;
    }
}

// Each request is the first one after login on a server of its own, so no earlier listing can have
// loaded the names that it needs.
TEST(OrdersE2e, RightAfterAStartTheShipmentTextsAndAddressListKnowTheSetMeals) {
    struct Case {
        const char* what;
        int command;
        json request;
    } cases[] = {
        {"ship", 19, Shipment("2026-03-05-000", "O-WAIT", "海信", "SF1")},
        {"third party",
         22,
         {{"send_number", "2026-03-05-000"},
          {"express_number", "ZT1"},
          {"express_company", "中通"}}},
    };
    for (const Case& c : cases) {
        FakeMns mns;
        ServerFixture server(WithStock(mns));
        ASSERT_TRUE(server.started()) << server.startError();
        ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
        Call(admin, c.command, c.request);
        ASSERT_TRUE(mns.waitFor(1)) << c.what;
        const std::string body = mns.received()[0].body;  // received() is a copy
        EXPECT_NE(std::string::npos, body.find("杯子套装")) << c.what << ": " << body;
        // The waiting row itself names only I-CUP, and the requests name no items. The lid in the
        // text can therefore come only from the definition of set meal M-SET, whose items are
        // joined by a full-width comma.
        EXPECT_NE(std::string::npos, body.find("杯子，杯盖")) << c.what << ": " << body;
    }

    FakeMns mns;
    ServerFixture server(WithStock(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    // The request names neither a set meal nor a shipper, so the display texts in the second row
    // have to be looked up from the stored keys M-SET and haixin.
    json listed = Call(admin, 49,
                       {{"send_number", "2026-03-05-000"},
                        {"province", "江苏"},
                        {"city", "苏州"},
                        {"county", "吴中"},
                        {"address", "东吴路2号"},
                        {"consignee_name", "王五"},
                        {"phone", "13900000000"}});
    ASSERT_EQ(2u, listed["rows"].size());
    EXPECT_EQ("杯子套装", listed["rows"][1]["type_body"]);
    EXPECT_EQ("海信", listed["rows"][1]["shipper_body"]);
}

}  // namespace
