// Commands 9-12, 43 and 44 against a real database.

#include "StockTestSupport.h"
#include "mox/Time.h"
#include "stock/Movements.h"

namespace {

using reftest::RefTestDb;
using stocktest::Call;
using stocktest::Rows;
using Texts = std::vector<mox::String_T>;

class Movements : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        stocktest::SeedCatalogue(t);
        // User 1 gets authority 3, the lowest that these commands accept, so the default uid of
        // the helpers passes the check.
        t.login(1, 3);
    }

    mox::String_T Add(const char* body, float cost, int number, const char* warehouse,
                      int32_t uid = 1) {
        protocol::KV_HandleStock_Request r;
        r.user_id = uid;
        r.item_body = body;
        r.cost = cost;
        r.number = number;
        r.source = "工厂";
        r.warehouse_name = warehouse;
        return Call(t, &stock::HandleStock, r);
    }
    mox::String_T Expend(const char* body, int number, const char* description, int32_t uid = 1) {
        protocol::KV_HandleStockExpend_Request r;
        r.user_id = uid;
        r.item_body = body;
        r.number = number;
        r.description = description;
        r.warehouse_name = "上海仓";
        return Call(t, &stock::HandleStockExpend, r);
    }
    mox::String_T Repair(const char* body, int number, const char* text, int32_t uid = 1) {
        protocol::KV_HandleSendRepair_Request r;
        r.user_id = uid;
        r.item_body = body;
        r.number = number;
        r.unused = text;
        r.warehouse_name = "苏州仓";
        return Call(t, &stock::HandleSendRepair, r);
    }
    template <class Req, class Reply>
    mox::String_T List(void (*handler)(core::CommandContext&, const Req&, Reply&, mox::String_T&),
                       const char* start, const char* end, Reply& reply, int32_t uid = 1) {
        Req r;
        r.user_id = uid;
        r.start_date = start;
        r.end_date = end;
        return Call(t, handler, r, reply);
    }

    RefTestDb t;
};

TEST_F(Movements, RecordingsStoreNamesTodayAndTwoDecimalsOfCost) {
    // The date is stored as the day at midnight, without the time of the recording.
    const std::string today = stocktest::TodayPrefix() + " 00:00:00";
    // Nothing has loaded the caches since start: the first recording loads them.
    EXPECT_EQ("0", Add("杯", 3.456f, 5, "苏州仓"));
    // An unknown item or warehouse does not stop the recording: the row is stored with an empty
    // item name and RepertoryID 0.
    EXPECT_EQ("0", Add("没有", 2.25f, 2, "没有仓"));
    // Ordering by Number fixes the row order, since both rows have the same date: 5 comes before
    // 2. The cost 3.456 is stored as 3.46, while 2.25 already has two decimals and stays.
    EXPECT_EQ(
        (Rows{{today, "CUP", "3.46", "5", "工厂", "1"}, {today, "", "2.25", "2", "工厂", "0"}}),
        t.select("SELECT * FROM backend_Fennick_StockAdd ORDER BY Number DESC",
                 {"AddDate", "item_name", "Cost", "Number", "DesSource", "RepertoryID"}));

    EXPECT_EQ("0", Expend("杯盖", 4, "样品"));
    EXPECT_EQ("0", Repair("杯", 1, "客户写的"));
    // Both recordings land in one table. The repair is told apart by its description 送修, on which
    // the two listing commands later split.
    EXPECT_EQ((Rows{{today, "LID", "4", "样品", "2"}, {today, "CUP", "1", "送修", "1"}}),
              t.select("SELECT * FROM backend_Fennick_StockExpend ORDER BY ExpendNum DESC",
                       {"ExpendDate", "item_name", "ExpendNum", "Describle", "RepertoryID"}));
}

TEST_F(Movements, AdditionsListNewestFirstWithBodiesWholeCostsAndWarehouseNames) {
    t.sql(R"(
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-02 00:00:00', 'CUP', 12.50, 3, 'a', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-03 00:00:00', 'GONE', 7, 4, NULL, 0);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-01 00:00:00', 'LID', 0.99, NULL, 'c', 9);
    )");
    protocol::KV_ReadStockAdd_Reply reply;
    EXPECT_EQ("0", List(&stock::ReadStockAdd, "", "2017-05-03", reply));
    EXPECT_EQ((Texts{"2017-05-03 00:00:00", "2017-05-02 00:00:00", "2017-05-01 00:00:00"}),
              reply.add_dates);
    EXPECT_EQ((Texts{"", "杯", "杯盖"}), reply.item_bodies);
    EXPECT_EQ((std::vector<int32_t>{7, 12, 0}), reply.costs);
    // NULL cells keep the lists aligned: the empty text, 0 for a number.
    EXPECT_EQ((std::vector<int32_t>{4, 3, 0}), reply.numbers);
    EXPECT_EQ((Texts{"", "a", "c"}), reply.des_sources);
    EXPECT_EQ((Texts{"无仓库类型", "苏州仓", ""}), reply.warehouse_names);
}

TEST_F(Movements, DayRangeTakesTheWholeEndDayAndNothingAfter) {
    t.sql(R"(
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-04-30 23:59:59', 'CUP', 1, 1, '', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-01 00:00:00', 'CUP', 1, 2, '', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-03 23:59:59', 'CUP', 1, 3, '', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-04 00:00:00', 'CUP', 1, 4, '', 1);
    )");
    struct Case {
        const char* start;
        const char* end;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"2017-05-01", "2017-05-03", {3, 2}},     {"2017/5/1", "2017/5/3 08:00", {3, 2}},
        {"2017-05-01 00:00:01", "2017-5-3", {3}}, {"", "2017-05-03", {4, 3, 2, 1}},
        {"2017-05-01", "", {4, 3, 2, 1}},         {"2017-05-04", "2017-05-04", {4}},
    };
    for (const Case& c : cases) {
        protocol::KV_ReadStockAdd_Reply reply;
        EXPECT_EQ("0", List(&stock::ReadStockAdd, c.start, c.end, reply)) << c.start;
        EXPECT_EQ(c.numbers, reply.numbers) << c.start << " .. " << c.end;
    }
}

TEST_F(Movements, TextThatIsNoDateIsRefusedBeforeTheDatabase) {
    t.sql(
        "INSERT INTO backend_Fennick_StockAdd VALUES ('2017-05-01 00:00:00', 'CUP', 1, 1, '', 1)");
    struct Case {
        const char* start;
        const char* end;
        const char* expected;
    } cases[] = {{"2017-13-01", "2017-05-03", "日期格式错误[2017-13-01]"},
                 {"2017-05-01", "tomorrow", "日期格式错误[tomorrow]"}};
    for (const Case& c : cases) {
        protocol::KV_ReadStockAdd_Reply reply;
        EXPECT_EQ(c.expected, List(&stock::ReadStockAdd, c.start, c.end, reply));
        EXPECT_TRUE(reply.add_dates.empty());
        protocol::KV_SendRepair_Reply repairs;
        EXPECT_EQ(c.expected, List(&stock::ReadSendRepair, c.start, c.end, repairs));
    }
}

TEST_F(Movements, RepairsAndConsumptionSplitOnTheRepairDescription) {
    t.sql(R"(
        INSERT INTO backend_Fennick_StockExpend VALUES ('2017-05-01 00:00:00', 'CUP', 1, '送修', 1);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2017-05-02 00:00:00', 'CUP', 2, '', 1);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2017-05-03 00:00:00', 'LID', 3, '样品', 2);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2017-05-04 00:00:00', 'LID', 4, NULL, 0);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2017-05-05 00:00:00', 'LID', 5, '送修', 2);
    )");
    protocol::KV_StockExpend_Reply consumption;
    EXPECT_EQ("0", List(&stock::ReadStockExpend, "", "", consumption));
    EXPECT_EQ((std::vector<int32_t>{4, 3, 2}), consumption.expend_nums);
    EXPECT_EQ((Texts{"", "样品", ""}), consumption.descriptions);
    EXPECT_EQ((Texts{"无仓库类型", "上海仓", "苏州仓"}), consumption.warehouse_names);

    protocol::KV_SendRepair_Reply repairs;
    EXPECT_EQ("0", List(&stock::ReadSendRepair, "2017-05-01", "2017-05-04", repairs));
    EXPECT_EQ((std::vector<int32_t>{1}), repairs.expend_nums);
    EXPECT_EQ((Texts{"杯"}), repairs.item_bodies);
    EXPECT_EQ((Texts{"送修"}), repairs.descriptions);
}

TEST_F(Movements, OnlyAuthorityThreeOrMoreOverThisConnectionRecordsOrLists) {
    t.login(2, 2);
    t.users.AddLoggedInUser(5, 3, 0, reftest::kConnection + 1);
    for (int32_t uid : {2, 5, 77}) {
        EXPECT_EQ("1", Add("杯", 1.0f, 1, "苏州仓", uid)) << uid;
        EXPECT_EQ("1", Expend("杯", 1, "", uid)) << uid;
        EXPECT_EQ("1", Repair("杯", 1, "", uid)) << uid;
        protocol::KV_ReadStockAdd_Reply additions;
        EXPECT_EQ("1", List(&stock::ReadStockAdd, "", "", additions, uid)) << uid;
        protocol::KV_StockExpend_Reply consumption;
        EXPECT_EQ("1", List(&stock::ReadStockExpend, "", "", consumption, uid)) << uid;
        protocol::KV_SendRepair_Reply repairs;
        EXPECT_EQ("1", List(&stock::ReadSendRepair, "", "", repairs, uid)) << uid;
    }
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_StockAdd"));
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_StockExpend"));
}

TEST_F(Movements, UnusableConnectionStopsBeforeAnything) {
    t.breakDatabase();
    reftest::LogLines log;
    EXPECT_EQ("数据库连接失败", Add("杯", 1.0f, 1, "苏州仓"));
    protocol::KV_StockExpend_Reply consumption;
    EXPECT_EQ("数据库连接失败", List(&stock::ReadStockExpend, "", "", consumption));
    EXPECT_EQ(2, log.errorsStartingWith("数据库连接失败"));
}

TEST_F(Movements, FailedStatementIsLoggedWithTheCommandsTag) {
    t.sql("DROP TABLE backend_Fennick_StockExpend");
    struct Case {
        std::function<mox::String_T()> run;
        const char* tag;
    } cases[] = {
        {[&] { return Expend("杯", 1, ""); }, "\t [E_KV_STOCKEXPENDHANDLE] "},
        {[&] { return Repair("杯", 1, ""); }, "\t [E_KV_STOCKEXPENDHANDLE] "},
        {[&] {
             protocol::KV_SendRepair_Reply r;
             return List(&stock::ReadSendRepair, "", "", r);
         },
         "\t [E_KV_STOCKADDHANDLE] "},
    };
    for (const Case& c : cases) {
        reftest::LogLines log;
        EXPECT_NE("0", c.run());
        EXPECT_EQ(1, log.errorsStartingWith(c.tag)) << c.tag;
    }
}

}  // namespace
