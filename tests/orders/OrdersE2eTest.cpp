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

using korvane::ClientSession;
using korvane::test::Call;
using korvane::test::FakeMns;
using korvane::test::LoggedIn;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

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
    std::string orderId;
    std::string price = "59.90";
    std::string name = "王五";
    std::string code = "HX-1";
    std::string phone = "13900000000";
};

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
    for (const auto& row : waiting["rows"]) prices[row["order_id"]] = row["price"];
    return prices;
}

TEST(OrdersE2e, AnOrderFromImportToShippedWithItsTextMessage) {
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);

    json imported = Call(admin, 33, Import({"O1", "O2"}));
    EXPECT_EQ("0", imported["error_text"]);
    EXPECT_EQ(2, imported["inserted"]);
    EXPECT_EQ(2, Call(admin, 33, Import({"O1", "O2"}))["existing"]);

    json waiting = Call(admin, 16, json::object());
    ASSERT_EQ(2u, waiting["rows"].size());
    EXPECT_EQ("O2", waiting["rows"][0]["order_id"]);  // newest send number first
    EXPECT_EQ("杯子套装", waiting["rows"][0]["type_body"]);
    EXPECT_EQ("5900", waiting["rows"][0]["price"]);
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
    ASSERT_TRUE(mns.waitFor(1));
    EXPECT_EQ(std::string::npos, server.output().find("respond code"));
    mns.release();
    EXPECT_NE(std::string::npos,
              server.waitForOutput("HttpPostFennickTrade:HttpPost respond code = 201"));
    EXPECT_NE(std::string::npos, mns.received()[0].body.find("SMS_71205108"));

    json sent = Call(admin, 17, {{"send_number", sendNumber}});
    ASSERT_EQ(1u, sent["rows"].size());
    EXPECT_EQ(korvane::test::kWarehouse2, sent["rows"][0]["repertory_name"]);
    json check = Call(admin, 30, {{"order_ids", {"O1", "O2"}}});
    EXPECT_EQ(json({"O1"}), check["order_ids"]);
    EXPECT_EQ(json({"SF1"}), check["express_numbers"]);
}

TEST(OrdersE2e, ADroppedOrderIsRestoredAndHandedToAThirdParty) {
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
    ClientSession clerk = LoggedIn(server, korvane::test::kClerk);
    ASSERT_EQ(1, Call(clerk, 33, Import({"O1"}))["inserted"]);  // authority 1 may import
    const std::string sendNumber = Call(admin, 16, json::object())["rows"][0]["send_number"];
    const json parcel = {{"send_number", sendNumber}, {"shipper_body", "海信"}, {"order_id", "O1"}};

    EXPECT_EQ("1", Call(clerk, 20, parcel)["error_text"]);
    json dropped = Call(admin, 20, parcel);
    EXPECT_EQ("0", dropped["error_text"]);
    EXPECT_EQ(1, dropped["result_code"]);
    EXPECT_EQ(json({"O1"}), Call(admin, 23, json::object())["order_ids"]);
    EXPECT_EQ(40, Call(admin, 21, parcel)["result_code"]);
    EXPECT_TRUE(Call(admin, 23, json::object())["order_ids"].empty());

    json handed =
        Call(admin, 22,
             {{"send_number", sendNumber}, {"express_number", "ZT1"}, {"express_company", "中通"}});
    EXPECT_EQ("", handed["error_text"]);
    ASSERT_TRUE(mns.waitFor(1));
    EXPECT_NE(std::string::npos, mns.received()[0].body.find("ZT1"));
    json third = Call(admin, 18, json::object());
    ASSERT_EQ(1u, third["rows"].size());
    EXPECT_EQ("30", third["rows"][0]["state"]);
}

TEST(OrdersE2e, AnImportIsRefusedWholeOrStoredWithThePricesItsDigitsGive) {
    FakeMns mns;
    ServerFixture server(Seeded(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = LoggedIn(server, korvane::test::kAdmin);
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
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"P1", "0"}, {"P2", "0"}, {"P3", "0"}, {"P4", "1200"}}),
        WaitingPrices(admin));
    EXPECT_NE(std::string::npos, server.waitForOutput("订单号 P3 的价格超出 64 位整数"));

    json unmapped = Call(admin, 33, ImportLines({{"U1", "1", "王五", "HX-404"}}));
    EXPECT_EQ(1, unmapped["unmapped"]);
    EXPECT_NE(std::string::npos, server.waitForOutput("产品编码没有海信映射：HX-404（1 单）"));
}

TEST(OrdersE2e, AFailedImportKeepsTheTransactionsCommittedBeforeIt) {
    FakeMns mns;
    ServerOptions options = Seeded(mns);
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
    EXPECT_NE("0", failed["error_text"]);
    EXPECT_EQ(2, failed["inserted"]);
    EXPECT_EQ(2u, WaitingPrices(admin).size());

    ServerFixture::RunSql(server.databasePath(), {"DROP INDEX ux_phone_test"});
    json again = Call(admin, 33, batch);
    EXPECT_EQ("0", again["error_text"]);
    EXPECT_EQ(2, again["inserted"]);
    EXPECT_EQ(2, again["existing"]);
    EXPECT_EQ(4u, WaitingPrices(admin).size());
}

}  // namespace
