// Commands 24, 26, 31 (returns) and 46, 47 (reprints) against a real database.

#include "StockTestSupport.h"
#include "stock/Reprints.h"
#include "stock/Returns.h"

namespace {

using reftest::RefTestDb;
using stocktest::Call;
using stocktest::Rows;
using Texts = std::vector<mox::String_T>;

class Returns : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        stocktest::SeedCatalogue(t);
        t.login(1, 3);
        t.login(2, 1);
    }

    protocol::KV_HandleReturnGoods_Request Return(const char* sendNumber, const char* shipperBody,
                                                  const char* warehouse) {
        protocol::KV_HandleReturnGoods_Request r;
        r.user_id = 1;
        r.reason = "破损";
        r.send_number = sendNumber;
        r.customer_name = "张三";
        r.phone = "139";
        r.shipper_body = shipperBody;
        r.item_body_1 = "杯";
        r.item_body_2 = "杯";
        r.item_body_3 = "不认识";
        r.warehouse_name = warehouse;
        r.extra_text_1 = "备注一";
        r.extra_text_2 = "备注二";
        return r;
    }
    protocol::KV_ReadReturnGoods_Reply List(const char* start, const char* end,
                                            const char* shipper) {
        protocol::KV_ReadReturnGoods_Request r;
        r.user_id = 1;
        r.start_date = start;
        r.end_date = end;
        r.shipper = shipper;
        protocol::KV_ReadReturnGoods_Reply reply;
        EXPECT_EQ("0", Call(t, &stock::ReadReturnGoods, r, reply));
        return reply;
    }

    RefTestDb t;
};

TEST_F(Returns, RecordStoresNamesAndTheWarehouseIdFromTheCaches) {
    // "佳佳" becomes the shipper name jiajia and "上海仓" the warehouse id 2.
    EXPECT_EQ("", Call(t, &stock::HandleReturnGoods, Return("2017-06-05-001", "佳佳", "上海仓")));
    // Nothing here is known to the caches, and the send number is empty. The return is recorded
    // all the same, with an empty shipper and warehouse 0.
    EXPECT_EQ("", Call(t, &stock::HandleReturnGoods, Return("", "没有", "没有仓")));
    // Sorting by warehouse id, downwards, fixes the order of the two rows: 2 before 0.
    EXPECT_EQ((Rows{{"破损", "2017-06-05-001", "张三", "139", "jiajia", "CUP", "CUP", "", "2",
                     "备注一", "备注二"},
                    {"破损", "", "张三", "139", "", "CUP", "CUP", "", "0", "备注一", "备注二"}}),
              t.select("SELECT * FROM backend_Fennick_ReturnGoods ORDER BY RepertoryID DESC",
                       {"Reason", "SendNumber", "CusName", "Phone", "shipper", "item_name_1",
                        "item_name_2", "item_name_3", "RepertoryID", "Remark1", "Remark2"}));
    EXPECT_EQ(stocktest::TodayPrefix(),
              t.select("SELECT AddDate FROM backend_Fennick_ReturnGoods", {"AddDate"})[0][0].substr(
                  0, 10));
}

TEST_F(Returns, ListingFiltersOnDaysAndShipperAndSkipsRowsWithoutSendNumber) {
    t.sql(R"(
        INSERT INTO backend_Fennick_ReturnGoods VALUES ('2017-06-01 10:00:00', 'r1', 'S1', 'a', 'p', 'sf', 'CUP', 'CUP', NULL, 1, '', '');
        INSERT INTO backend_Fennick_ReturnGoods VALUES ('2017-06-02 10:00:00', 'r2', 'S2', 'b', 'p', 'jiajia', 'LID', NULL, NULL, 0, '', '');
        INSERT INTO backend_Fennick_ReturnGoods VALUES ('2017-06-03 10:00:00', 'r3', '', 'c', 'p', 'sf', 'CUP', NULL, NULL, 1, '', '');
        INSERT INTO backend_Fennick_ReturnGoods VALUES ('2017-06-04 10:00:00', 'r4', 'S4', 'd', 'p', 'sf', 'LID', NULL, NULL, 2, '', '');
    )");
    struct Case {
        const char* start;
        const char* end;
        const char* shipper;
        Texts sendNumbers;
    } cases[] = {
        {"", "", "", {"S1", "S2", "S4"}},
        {"", "", "sf", {"S1", "S4"}},
        {"", "", "佳佳", {}},  // a name, not a body
        {"2017-06-02", "2017-06-04", "", {"S2", "S4"}},
        {"2017-06-01", "2017-06-03", "sf", {"S1"}},
    };
    for (const Case& c : cases) {
        protocol::KV_ReadReturnGoods_Reply reply = List(c.start, c.end, c.shipper);
        EXPECT_EQ(c.sendNumbers, reply.send_numbers) << c.start << " " << c.shipper;
    }
    protocol::KV_ReadReturnGoods_Reply two = List("2017-06-01", "2017-06-02", "");
    EXPECT_EQ((Texts{"顺丰", "佳佳"}), two.shipper_bodies);
    EXPECT_EQ((Texts{"杯", "杯盖"}), two.item_bodies_1);
    EXPECT_EQ((Texts{"杯", ""}), two.item_bodies_2);
    EXPECT_EQ((Texts{"苏州仓", "无仓库类型"}), two.warehouse_names);
}

TEST_F(Returns, LookUpGivesTheOrderIdToo) {
    t.sql(
        "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, shipper, "
        "RealName, Phone, Address) VALUES ('2017-06-05-002', 'TB-9', 'MEAL', 2, 'jiajia', '赵六', "
        "'135', '某路')");
    struct Case {
        const char* sendNumber;
        const char* expected;
        const char* orderId;
    } cases[] = {{"2017-06-05-1000", "输入错误！", ""},
                 {"2017-06-05-003", "查不到订单号！", ""},
                 {"2017-06-05-002", "", "TB-9"}};
    for (const Case& c : cases) {
        protocol::KV_CheckReturnGoods_Request r;
        r.user_id = 1;
        r.send_number = c.sendNumber;
        protocol::KV_CheckReturnGoods_Reply reply;
        EXPECT_EQ(c.expected, Call(t, &stock::CheckReturnGoods, r, reply)) << c.sendNumber;
        EXPECT_EQ(c.orderId, reply.order_id);
    }
}

TEST_F(Returns, ReturnsWantAuthorityThreeAndReprintsAnyLoggedInUser) {
    protocol::KV_HandleReturnGoods_Request record = Return("S", "顺丰", "苏州仓");
    record.user_id = 2;
    EXPECT_EQ("1", Call(t, &stock::HandleReturnGoods, record));
    protocol::KV_ReadReturnGoods_Request list;
    list.user_id = 2;
    EXPECT_EQ("1", Call(t, &stock::ReadReturnGoods, list));
    protocol::KV_CheckReturnGoods_Request check;
    check.user_id = 2;
    check.send_number = "2017-06-05-001";
    EXPECT_EQ("1", Call(t, &stock::CheckReturnGoods, check));
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_ReturnGoods"));

    protocol::KV_HandleReprintOrder_Request reprint;
    reprint.reprint_send_number = "2017-06-06-010";
    reprint.customer_name = "张三";
    reprint.address = "某路";
    reprint.phone = "139";
    reprint.shipper_body = "顺丰";
    reprint.item_1 = "CUP";
    reprint.item_2 = "杯盖";
    reprint.send_number = "2017-06-05-001";
    EXPECT_EQ("0", Call(t, &stock::HandleReprintOrder, reprint));
    EXPECT_EQ((Rows{{"2017-06-05-001", "张三", "某路", "139", "sf", "CUP", "杯盖", "",
                     "2017-06-06-010"}}),
              t.select("SELECT * FROM backend_Fennick_Reprint",
                       {"SendNumber", "RealName", "Address", "Phone", "shipper", "item_name_1",
                        "item_name_2", "item_name_3", "ReprintSendNumber"}));

    protocol::KV_ReprintOrder_Request read;
    read.user_id = 2;
    read.start_date = stocktest::TodayPrefix();
    read.end_date = stocktest::TodayPrefix();
    protocol::KV_ReprintOrder_Reply reply;
    EXPECT_EQ("0", Call(t, &stock::ReadReprintOrder, read, reply));
    EXPECT_EQ((Texts{"2017-06-06-010"}), reply.reprint_send_numbers);
    EXPECT_EQ((Texts{"sf"}), reply.shippers);  // as stored
    // Items are listed as bodies of names: one stored as a body lists empty.
    EXPECT_EQ((Texts{"杯"}), reply.item_bodies_1);
    EXPECT_EQ((Texts{""}), reply.item_bodies_2);
    EXPECT_EQ((Texts{"2017-06-05-001"}), reply.send_numbers);

    read.start_date = "2017-01-01";
    read.end_date = "2017-01-02";
    protocol::KV_ReprintOrder_Reply none;
    EXPECT_EQ("0", Call(t, &stock::ReadReprintOrder, read, none));
    EXPECT_TRUE(none.add_dates.empty());
}

}  // namespace
