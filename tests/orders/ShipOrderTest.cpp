// Command 19 and the shipment notice against a real database.

#include <ctime>

#include "OrderTestDb.h"
#include "orders/ShipOrder.h"
#include "orders/StateChanges.h"
#include "stock/StockSnapshot.h"

namespace {

using ordertest::Rows;

class Ship : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.login(1, 1);
    }

    static protocol::KV_HandleState_Request Shipped(const char* sendNumber, const char* orderId,
                                                    const char* shipperBody = "海信") {
        protocol::KV_HandleState_Request r;
        r.user_id = 1;
        r.state = 2;
        r.shipper_body = shipperBody;
        r.order_id = orderId;
        r.express_company = "顺丰速运";
        r.express_number = "SF123";
        r.warehouse_name = "上海";
        r.send_number = sendNumber;
        r.consignee_name = "李四";
        r.phone = "13700000000";
        r.address = "新地址";
        return r;
    }
    mox::String_T Run(const protocol::KV_HandleState_Request& r, int32_t* shipped = nullptr) {
        protocol::KV_HandleState_Reply reply;
        mox::String_T errorText = "0";
        t.handlers.HandleState(t.ctx(), r, reply, errorText);
        if (shipped)
            *shipped = reply.shipped;
        return errorText;
    }
    const core::ShipmentText& Last() {
        EXPECT_FALSE(t.texts.sent.empty());
        static core::ShipmentText none;
        return t.texts.sent.empty() ? none : t.texts.sent.back();
    }

    ordertest::OrderTestDb t;
};

TEST_F(Ship, OneParcelIsShippedAndItsSetMealIsNamed) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1"});
    t.users.WithUser(1, reftest::kConnection,
                     [](core::LoggedInUser& u) { u.printLock = "2026-03-05-000"; });
    int32_t shipped = 0;
    EXPECT_EQ("0", Run(Shipped("2026-03-05-000", "O1"), &shipped));
    EXPECT_EQ(1, shipped);
    const Rows rows = t.orders(
        {"State", "ExpressCompany", "ExpressNum", "RepertoryID", "RealName", "Phone", "Address"});
    EXPECT_EQ(
        (std::vector<std::string>{"2", "顺丰速运", "SF123", "2", "李四", "13700000000", "新地址"}),
        rows[0]);
    EXPECT_EQ(19u, t.orders({"FinallyPrintTime"})[0][0].size());
    t.users.WithUser(1, reftest::kConnection,
                     [](core::LoggedInUser& u) { EXPECT_EQ("", u.printLock); });

    ASSERT_EQ(1u, t.texts.sent.size());
    const core::ShipmentText& text = Last();
    EXPECT_FALSE(text.multiParcel);
    EXPECT_EQ("SMS_71205108", text.templateCode);
    EXPECT_EQ("科瓦纳", text.signName);
    EXPECT_EQ("杯子套装", text.item);
    EXPECT_EQ("杯子，杯盖，袋子", text.itemDetail);
}

TEST_F(Ship, SeveralParcelsTellHowManyAreOnTheirWay) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1", .item1 = "I-BAG", .item2 = nullptr});
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O2"});
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O3", .state = 40});  // dropped: not counted
    EXPECT_EQ("0", Run(Shipped("2026-03-05-000", "O1")));
    // Every row of the send number and shipper is marked, the dropped one too.
    EXPECT_EQ((Rows{{"2"}, {"2"}, {"2"}}), t.orders({"State"}));
    const core::ShipmentText& both = Last();
    EXPECT_TRUE(both.multiParcel);
    EXPECT_EQ("SMS_71260141", both.templateCode);
    EXPECT_EQ(" 3 / 3 ", both.itemPart);
    EXPECT_EQ("袋子", both.itemDetail);  // the items of the order's own parcel
    EXPECT_EQ("13700000000", both.receiver);

    // One of two shipped: the other parcel under another shipper still waits.
    t.add({.sendNumber = "2026-03-05-001", .orderId = "P1", .shipper = "sf"});
    t.add({.sendNumber = "2026-03-05-001",
           .orderId = "P2",
           .type = "M-TWO",
           .item1 = "",
           .item2 = "I-CUP",
           .item3 = "I-LID"});
    EXPECT_EQ("0", Run(Shipped("2026-03-05-001", "P2")));
    EXPECT_EQ(" 1 / 2 ", Last().itemPart);
    EXPECT_EQ((Rows{{"P1", "1"}, {"P2", "2"}}),
              t.select("SELECT * FROM backend_Fennick_Logistics WHERE SendNumber = "
                       "'2026-03-05-001' ORDER BY id",
                       {"OrderId", "State"}));
    EXPECT_EQ("杯子，杯盖", Last().itemDetail);
}

TEST_F(Ship, NoLiveParcelStillSendsAnEmptyMessage) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1"});
    protocol::KV_HandleState_Request r = Shipped("2026-03-05-000", "O1");
    r.state = 40;  // not 2: the rows take it, and the flag stays 0
    int32_t shipped = 1;
    EXPECT_EQ("0", Run(r, &shipped));
    EXPECT_EQ(0, shipped);
    EXPECT_EQ((Rows{{"40"}}), t.orders({"State"}));
    const core::ShipmentText& text = Last();
    EXPECT_TRUE(text.multiParcel);
    EXPECT_EQ(" 0 / 0 ", text.itemPart);
    EXPECT_EQ("", text.receiver);
    EXPECT_EQ("", text.item);
    EXPECT_EQ("杯子，杯盖", text.itemDetail);  // the row found by shipper and order id
}

TEST_F(Ship, AShipmentThatMarksNoRowIsRefusedAndKeepsTheLock) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1"});
    struct Case {
        const char* sendNumber;
        const char* shipperBody;
    } cases[] = {
        {"2026-03-05-009", "海信"},      // no row of that send number
        {"2026-03-05-000", "顺丰"},      // the send number under another shipper
        {"2026-03-05-000", "无此渠道"},  // a shipper body nobody has
    };
    for (const Case& c : cases) {
        t.users.WithUser(1, reftest::kConnection, [](core::LoggedInUser& u) { u.printLock = "L"; });
        int32_t shipped = 1;
        EXPECT_EQ("查不到订单号！", Run(Shipped(c.sendNumber, "O1", c.shipperBody), &shipped))
            << c.sendNumber << " " << c.shipperBody;
        EXPECT_EQ(0, shipped);
        EXPECT_TRUE(t.texts.sent.empty());
        t.users.WithUser(1, reftest::kConnection,
                         [](core::LoggedInUser& u) { EXPECT_EQ("L", u.printLock); });
    }
    EXPECT_EQ((Rows{{"1", ""}}), t.orders({"State", "ExpressNum"}));
}

TEST_F(Ship, ARowShippedBeforeKeepsItsFirstShippingMark) {
    const std::string today = ordertest::Today();
    struct Case {
        int state;
        const char* printTime;
        bool kept;  // false: stamped now
    } cases[] = {
        {2, "2026-03-04 09:00:00", true},
        {2, nullptr, false},  // shipped without a mark: it gets one
        {1, "2026-03-04 09:00:00", false},
        {30, "2026-03-04 09:00:00", false},
        {40, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own send number, 2026-03-05-000 to 2026-03-05-004, so a request
        // touches only the row of its case although all rows share an order id.
        const std::string sendNumber = "2026-03-05-00" + std::to_string(n++);
        t.add({.sendNumber = sendNumber.c_str(), .state = c.state, .printTime = c.printTime});
        ASSERT_EQ("0", Run(Shipped(sendNumber.c_str(), "O1")));
        const Rows row = t.select(
            "SELECT * FROM backend_Fennick_Logistics WHERE SendNumber = '" + sendNumber + "'",
            {"State", "ExpressNum", "RealName", "FinallyPrintTime"});
        ASSERT_EQ(1u, row.size());
        // The other columns are written as for any shipment.
        EXPECT_EQ("2", row[0][0]);
        EXPECT_EQ("SF123", row[0][1]);
        EXPECT_EQ("李四", row[0][2]);
        // The old mark survives only if the row was already in state 2 and had one. A waiting row
        // with the mark 2026-03-04 09:00:00 is stamped anew, because that mark does not come from
        // a shipment.
        if (c.kept)
            EXPECT_EQ(c.printTime, row[0][3]);
        else
            EXPECT_EQ(today, row[0][3].substr(0, 10)) << c.state;
    }
}

TEST_F(Ship, TheNextSnapshotDoesNotSubtractAParcelShippedAgain) {
    // A parcel shipped long ago is in today's snapshot: one cup left in
    // warehouse 1.
    const std::string today = ordertest::Today();
    t.sql("UPDATE user_malls_itemlist_tab SET item_type = 'real' WHERE item_name = 'I-CUP'");
    t.sql("INSERT INTO backend_Fennick_RepertorySave VALUES ('" + today +
          " 02:00:00', '', 0, 1, 0, 1, 'I-CUP')");
    t.add({.sendNumber = "2026-03-04-000",
           .orderId = "O-SENT",
           .state = 2,
           .printTime = "2000-01-01 09:00:00",
           .repertoryId = 1,
           .item1 = "I-CUP",
           .item2 = nullptr});
    Run(Shipped("2026-03-04-000", "O-SENT"));
    protocol::KV_ImportErpSend_Request erp{"", {"O-SENT"}, {"已发货"}, {"中通"}, {"ZT2"}, {"苏州"}};
    protocol::KV_ImportErpSend_Reply erpReply;
    mox::String_T errorText = "0";
    orders::ImportErpSend(t.ctx(), erp, erpReply, errorText);
    ASSERT_EQ("0", errorText);
    EXPECT_EQ((Rows{{"ZT2", "1", "2000-01-01 09:00:00"}}),
              t.orders({"ExpressNum", "RepertoryID", "FinallyPrintTime"}));

    // Tomorrow's snapshot: today's plus today's movements.
    const std::time_t next = std::time(nullptr) + 86400;
    std::tm local{};
    localtime_r(&next, &local);
    const mox::LocalTime tomorrow{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 2, 0, 0,
                                  local.tm_wday};
    ASSERT_TRUE(stock::SaveRepertoryQuery(t.ctx(), [&] { return tomorrow; }));
    EXPECT_EQ(
        (Rows{{"0", "1", "0", "1"}}),
        t.select("SELECT * FROM backend_Fennick_RepertorySave WHERE ItemName = 'I-CUP' "
                 "AND SaveTime > '" +
                     today + " 23:59:59'",
                 {"RepertoryShangHai", "RepertorySuZhou", "RepertoryHuZhou", "RepertoryTotal"}));
}

TEST_F(Ship, ItemDetailsOfOneParcelDecideOnTheNames) {
    struct Case {
        const char* type;
        const char* detail;
    } cases[] = {
        {"M-TWO", "杯子，杯盖"},  // item_1 empty: no leading separator
        {"M-GHOST", "，杯子"},    // item_1 not cached: empty text, separator still follows
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string sendNumber = "2026-03-05-00" + std::to_string(n++);
        // Only the set meal differs between the cases; the row's own items stay at their defaults.
        // The differing texts therefore show that the set meal supplies the names.
        t.add({.sendNumber = sendNumber.c_str(), .orderId = "O1", .type = c.type});
        Run(Shipped(sendNumber.c_str(), "O1"));
        EXPECT_EQ(c.detail, Last().itemDetail) << c.type;
    }
}

TEST_F(Ship, OnlyTheLockOfTheUserOnThisConnectionIsReleased) {
    t.users.AddLoggedInUser(5, 3, 0, reftest::kConnection + 1);
    t.users.WithUser(5, reftest::kConnection + 1,
                     [](core::LoggedInUser& u) { u.printLock = "2026-03-05-000"; });
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1"});
    protocol::KV_HandleState_Request r = Shipped("2026-03-05-000", "O1");
    r.user_id = 5;  // logged in over another connection
    EXPECT_EQ("0", Run(r));
    t.users.WithUser(5, reftest::kConnection + 1,
                     [](core::LoggedInUser& u) { EXPECT_EQ("2026-03-05-000", u.printLock); });
}

TEST_F(Ship, AFailedUpdateSendsNothingAndKeepsTheLock) {
    t.users.WithUser(1, reftest::kConnection, [](core::LoggedInUser& u) { u.printLock = "L"; });
    t.sql("DROP TABLE backend_Fennick_Logistics");
    reftest::LogLines log;
    int32_t shipped = 1;
    const mox::String_T errorText = Run(Shipped("2026-03-05-000", "O1"), &shipped);
    EXPECT_FALSE(errorText.empty());
    EXPECT_EQ(std::string::npos, std::string_view(errorText).find("UPDATE ")) << errorText;
    EXPECT_EQ(0, shipped);
    EXPECT_TRUE(t.texts.sent.empty());
    EXPECT_LE(1, log.errorsStartingWith("\t [Handle 1 to 2] "));
    t.users.WithUser(1, reftest::kConnection,
                     [](core::LoggedInUser& u) { EXPECT_EQ("L", u.printLock); });

    t.breakDatabase();
    EXPECT_EQ("数据库连接失败", Run(Shipped("2026-03-05-000", "O1")));
}

}  // namespace
