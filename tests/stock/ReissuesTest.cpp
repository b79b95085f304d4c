// Commands 25, 27, 29 and 32 against a real database.

#include "StockTestSupport.h"
#include "stock/Reissues.h"

namespace {

using reftest::RefTestDb;
using stocktest::Call;
using stocktest::Rows;
using Texts = std::vector<mox::String_T>;

class Reissues : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        stocktest::SeedCatalogue(t);
        t.login(1, 3);
    }

    void Order(const std::string& sendNumber, const std::string& name, const std::string& region) {
        t.sql(
            "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, shipper, "
            "RealName, Phone, Address, province, city, county, CreateDate) VALUES ('" +
            sendNumber + "', 'T-" + name + "', 'MEAL', 2, 'sf', '" + name + "', '139', '" + name +
            " 路', " + region + ", '2017-06-05 10:00:00')");
    }
    protocol::KV_HandleReissue_Request Reissue(const char* source, const char* item1,
                                               const char* item2) {
        protocol::KV_HandleReissue_Request r;
        r.user_id = 1;
        r.reason = "少发";
        r.source_send_number = source;
        r.customer_name = "王五";
        r.phone = "137";
        r.shipper_body = "顺丰";
        r.item_body_1 = item1;
        r.item_body_2 = item2;
        r.address = "新地址";
        return r;
    }
    mox::String_T Check(const char* sendNumber, protocol::KV_CheckReissue_Reply& reply,
                        int32_t uid = 1) {
        protocol::KV_CheckReissue_Request r;
        r.user_id = uid;
        r.send_number = sendNumber;
        return Call(t, &stock::CheckReissue, r, reply);
    }
    mox::String_T Items(const std::string& sendNumber, protocol::KV_ReadReissueData_Reply& reply) {
        protocol::KV_ReadReissueData_Request r;
        r.user_id = 1;
        r.send_number = sendNumber;
        return Call(t, &stock::ReadReissueData, r, reply);
    }

    RefTestDb t;
};

TEST_F(Reissues, LookUpTestsTheLengthFindsTheOrderAndTakesItsLastRow) {
    Order("2017-06-05-001", "张三", "'江苏', '苏州', '吴中'");
    Order("2017-06-05-001", "李四", "'浙江', '湖州', NULL");
    struct Case {
        const char* sendNumber;
        const char* expected;
    } cases[] = {{"2017-6-5-1", "输入错误！"},
                 {"2017-06-05-1000", "输入错误！"},
                 {"2017-06-05-999", "查不到订单号！"}};
    for (const Case& c : cases) {
        protocol::KV_CheckReissue_Reply reply;
        EXPECT_EQ(c.expected, Check(c.sendNumber, reply)) << c.sendNumber;
        EXPECT_EQ("", reply.send_number);
    }
    protocol::KV_CheckReissue_Reply reply;
    EXPECT_EQ("", Check("2017-06-05-001", reply));
    // The database returns the two parcels in insertion order here.
    EXPECT_EQ("2017-06-05-001", reply.send_number);
    EXPECT_EQ("李四", reply.customer_name);
    EXPECT_EQ("李四 路", reply.address);
    EXPECT_EQ("顺丰", reply.shipper_body);  // the shipper cache loaded for the first time
    EXPECT_EQ("MEAL", reply.order_type);
}

TEST_F(Reissues, RecordMakesAWaitingOrderAndARecordUnderTheNextSendNumberOfToday) {
    const std::string today = stocktest::TodayPrefix();
    Order("2017-06-05-001", "张三", "'江苏', '苏州', '吴中'");
    EXPECT_EQ("",
              Call(t, &stock::Handlers::HandleReissue, Reissue("2017-06-05-001", "杯", "不认识")));
    const std::string first = today + "-000";
    EXPECT_EQ(
        (Rows{{"fnk_wuliaobufa", "王五", "137", "新地址", "sf", "", "1", "CUP", "", "", "江苏",
               "苏州", "吴中"}}),
        t.select("SELECT * FROM backend_Fennick_Logistics WHERE SendNumber = '" + first + "'",
                 {"Type", "RealName", "Phone", "Address", "shipper", "OrderId", "State",
                  "item_name_1", "item_name_2", "item_name_3", "province", "city", "county"}));
    EXPECT_EQ((Rows{{"少发", first, "王五", "137", "sf", "CUP", "", "", first}}),
              t.select("SELECT * FROM backend_Fennick_Reissue",
                       {"Reason", "SendNumber", "CusName", "Phone", "shipper", "item_name_1",
                        "item_name_2", "item_name_3", "NewSendNumber"}));
    EXPECT_EQ(
        today,
        t.select("SELECT AddDate FROM backend_Fennick_Reissue", {"AddDate"})[0][0].substr(0, 10));

    // Send numbers already given out today count, whoever gave them out.
    for (int i = 1; i <= 11; ++i)
        Order(today + mox::String_T::printf("-%03d", i), "x", "'', '', ''");
    EXPECT_EQ("", Call(t, &stock::Handlers::HandleReissue, Reissue("2099-01-01-000", "杯盖", "")));
    EXPECT_EQ(
        (Rows{{"", "", ""}}),
        t.select("SELECT * FROM backend_Fennick_Logistics WHERE SendNumber = '" + today + "-012'",
                 {"province", "city", "county"}));
}

TEST_F(Reissues, ItemsOfAReissueOrderOnlyForReissueOrders) {
    Order("2017-06-05-001", "张三", "'', '', ''");
    t.sql(R"(
        INSERT INTO backend_Fennick_Reissue VALUES ('2017-06-06 09:00:00', 'r', '2017-06-06-003', 'a', 'p', 'sf', 'CUP', NULL, 'GONE', '2017-06-06-003');
        INSERT INTO backend_Fennick_Reissue VALUES ('2017-06-06 09:00:00', 'r', '2017-06-06-003', 'a', 'p', 'sf', NULL, 'LID', NULL, '2017-06-06-003');
    )");
    protocol::KV_ReadReissueData_Reply reply;
    EXPECT_EQ("", Items("2017-06-06-003", reply));
    EXPECT_EQ("2017-06-06-003", reply.send_number);
    // A later row overwrites only what it has.
    EXPECT_EQ("杯", reply.item_body_1);
    EXPECT_EQ("杯盖", reply.item_body_2);
    EXPECT_EQ("", reply.item_body_3);

    protocol::KV_ReadReissueData_Reply ordinary;
    EXPECT_EQ("查不到订单号！", Items("2017-06-05-001", ordinary));
    EXPECT_EQ("", ordinary.send_number);
}

TEST_F(Reissues, ListingOverTheDaysWithBodies) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Reissue VALUES ('2017-06-05 23:59:59', 'r1', 'S1', 'a', 'p', 'sf', 'CUP', 'LID', NULL, 'S1');
        INSERT INTO backend_Fennick_Reissue VALUES ('2017-06-06 00:00:00', 'r2', 'S2', NULL, 'p', 'zz', 'LID', '', 'CUP', 'S2');
    )");
    protocol::KV_ReadReissue_Request r;
    r.user_id = 1;
    protocol::KV_ReadReissue_Reply all;
    EXPECT_EQ("0", Call(t, &stock::ReadReissue, r, all));
    EXPECT_EQ(2u, all.add_dates.size());

    r.start_date = "2017/6/5";
    r.end_date = "2017/6/5";
    protocol::KV_ReadReissue_Reply day;
    EXPECT_EQ("0", Call(t, &stock::ReadReissue, r, day));
    EXPECT_EQ((Texts{"2017-06-05 23:59:59"}), day.add_dates);
    EXPECT_EQ((Texts{"r1"}), day.reasons);
    EXPECT_EQ((Texts{"顺丰"}), day.shipper_bodies);
    EXPECT_EQ((Texts{"杯"}), day.item_bodies_1);
    EXPECT_EQ((Texts{"杯盖"}), day.item_bodies_2);
    EXPECT_EQ((Texts{""}), day.item_bodies_3);
    EXPECT_EQ((Texts{"S1"}), day.new_send_numbers);

    r.start_date = "2017-06-06";
    r.end_date = "2017-06-06";
    protocol::KV_ReadReissue_Reply next;
    EXPECT_EQ("0", Call(t, &stock::ReadReissue, r, next));
    EXPECT_EQ((Texts{""}), next.customer_names);
    EXPECT_EQ((Texts{""}), next.shipper_bodies);  // unknown shipper
}

TEST_F(Reissues, EveryCommandWantsAuthorityThreeOverThisConnection) {
    t.login(2, 1);
    protocol::KV_CheckReissue_Reply check;
    EXPECT_EQ("1", Check("2017-06-05-001", check, 2));
    protocol::KV_HandleReissue_Request record = Reissue("2017-06-05-001", "杯", "");
    record.user_id = 2;
    EXPECT_EQ("1", Call(t, &stock::Handlers::HandleReissue, record));
    protocol::KV_ReadReissue_Request list;
    list.user_id = 2;
    EXPECT_EQ("1", Call(t, &stock::ReadReissue, list));
    protocol::KV_ReadReissueData_Request items;
    items.user_id = 2;
    EXPECT_EQ("1", Call(t, &stock::ReadReissueData, items));
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_Logistics"));
}

TEST_F(Reissues, FailedStatementsSayWhatTheCommandSays) {
    t.sql("DROP TABLE backend_Fennick_Reissue");
    reftest::LogLines log;
    protocol::KV_ReadReissueData_Reply items;
    EXPECT_EQ("查询格式错误！", Items("2017-06-06-003", items));
    EXPECT_EQ(1, log.errorsStartingWith("\t [Read_ReissueData] "));
    // The order row is written; the record that should follow it fails.
    mox::String_T failed = Call(t, &stock::Handlers::HandleReissue, Reissue("", "杯", ""));
    EXPECT_NE("", failed);
    EXPECT_EQ(1, log.errorsStartingWith("\t [Handle_Reissue] "));
    EXPECT_EQ(1, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_Logistics"));
}

}  // namespace

namespace {

TEST_F(Reissues, UnusableConnectionIsLoggedAndTheStatementsStillTried) {
    t.breakDatabase();
    reftest::LogLines log;
    protocol::KV_ReadReissue_Request list;
    list.user_id = 1;
    EXPECT_EQ("数据库连接失败", stocktest::Call(t, &stock::ReadReissue, list));
    protocol::KV_CheckReissue_Reply check;
    EXPECT_EQ("查询格式错误！", Check("2017-06-05-001", check));
    EXPECT_LE(2, log.errorsStartingWith("数据库连接失败"));
    EXPECT_EQ(1, log.errorsStartingWith("\t [Read_Reissue] "));
}

}  // namespace
