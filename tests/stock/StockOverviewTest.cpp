// Command 14 against a real database, on the history of StockTestDb.

#include "StockTestDb.h"
#include "stock/StockOverview.h"

namespace {

using stocktest::StockTestDb;

class StockOverview : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.LoadHistory();
        t.login(1, 3);
        t.login(2, 1);
    }
    protocol::KV_StockQuery_Reply Ask(mox::String_T& errorText, int32_t uid = 1) {
        protocol::KV_StockQuery_Reply reply;
        errorText = "0";
        stock::StockQuery(t.ctx(), corrections_, protocol::KV_StockQuery_Request{uid}, reply,
                          errorText);
        return reply;
    }
    StockTestDb t;
    stock::StockCorrections corrections_;  // [StockCorrections]
};

struct Line {
    const char* body;
    float a;
    int32_t b, c, d, e, now, value, f, lastWeek;
    float ratio;
    int32_t price;
};

void ExpectLines(const std::vector<Line>& lines, const protocol::KV_StockQuery_Reply& r) {
    ASSERT_EQ(lines.size(), r.item_bodies.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& l = lines[k];
        SCOPED_TRACE(l.body);
        EXPECT_EQ(l.body, r.item_bodies[k]);
        EXPECT_FLOAT_EQ(l.a, r.total_costs.at(k));
        EXPECT_EQ(l.b, r.units_added.at(k));
        EXPECT_EQ(l.c, r.units_consumed.at(k));
        EXPECT_EQ(l.d, r.units_sent.at(k));
        EXPECT_EQ(l.e, r.units_returned.at(k));
        EXPECT_EQ(l.now, r.units_on_hand.at(k));
        EXPECT_EQ(l.value, r.stock_values.at(k));
        EXPECT_EQ(l.f, r.orders_waiting.at(k));
        EXPECT_EQ(l.lastWeek, r.orders_last_week.at(k));
        EXPECT_FLOAT_EQ(l.ratio, r.ratios.at(k));
        EXPECT_EQ(l.price, r.prices.at(k));
    }
}

// Worked out by hand over the whole history, every warehouse:
// I-BAG: added 6 (cost 12); in no set meal, so its jiajia order is not
//   counted; one reissue of it waits.
// I-CUP: added 100 + 4 + 3 (cost 214.5), consumed 2 + 1 repair, sent by
//   jiajia/haixin 3 (+2 Taobao units), waiting 2, returned 2 (one row, two
//   slots) + 1 Taobao return; on hand 107 - 3 - 3 + 2 + 1 - 2 = 102.
// I-LID: never added; sent 1 order + 1 reissue (its reissue order counted
//   once), one return; no price.
const std::vector<Line> kHistory = {
    {"袋子", 12.0f, 6, 0, 0, 0, 6, 18, 1, 0, 9999.0f, 3},
    {"杯子", 214.5f, 107, 3, 5, 3, 102, 1020, 2, 0, 9999.0f, 10},
    {"杯盖", 0.0f, 0, 1, 2, 1, 0, 0, 2, 0, 9999.0f, -1},
};

TEST_F(StockOverview, LifetimeTotalsOfEveryRealItem) {
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText);
    EXPECT_EQ("0", errorText);
    ExpectLines(kHistory, reply);
}

TEST_F(StockOverview, LastWeeksShipmentsOfTheItemsSetMeals) {
    // Shipped through jiajia as the cup set: counts for both of its items;
    // the one created when the current week began does not.
    t.sql(
        "INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, item_name_1, "
        "CreateDate) VALUES ('x-1', 'T-CUPSET', 2, 'jiajia', 'I-BAG', '" +
        t.LastWeekStart() +
        "'); INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, "
        "CreateDate) VALUES ('x-2', 'T-CUPSET', 2, 'jiajia', '" +
        t.LastWeekEnd() + "')");
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText);
    EXPECT_EQ(std::vector<int32_t>({0, 1, 1}), reply.orders_last_week);
    EXPECT_EQ(std::vector<float>({9999.0f, 107.0f, 0.0f}), reply.ratios);
}

TEST_F(StockOverview, EveryShippedReissueOrderCountsOnce) {
    struct Case {
        const char* statement;
        int32_t lidSent;  // 2 before: one order and one paired reissue
    } cases[] = {
        // The record no longer pairs (the name changed after): the order
        // counts through its item slot.
        {"UPDATE backend_Fennick_Logistics SET RealName = '王五' WHERE SendNumber = "
         "'2021-03-08-001'",
         2},
        // No record at all, or one with another phone: the same.
        {"DELETE FROM backend_Fennick_Reissue WHERE SendNumber = '2021-03-08-001'", 2},
        // A second, unpaired reissue order of the lid shipped through haixin.
        {"INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RealName, "
         "Phone, item_name_1) VALUES ('x-1', 'fnk_wuliaobufa', 2, 'haixin', '赵六', '137', "
         "'I-LID')",
         3},
        // Shipped through another shipper: its slots do not count, as for any order.
        {"INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RealName, "
         "Phone, item_name_1) VALUES ('x-1', 'fnk_wuliaobufa', 2, 'sf', '赵六', '137', 'I-LID')",
         2},
    };
    for (const Case& c : cases) {
        StockTestDb db;
        db.LoadHistory();
        db.login(1, 3);
        db.sql(c.statement);
        protocol::KV_StockQuery_Reply reply;
        mox::String_T errorText = "0";
        stock::StockQuery(db.ctx(), {}, protocol::KV_StockQuery_Request{1}, reply, errorText);
        EXPECT_EQ(c.lidSent, reply.units_sent.at(2)) << c.statement;
    }
}

TEST_F(StockOverview, NamesWithTrailingBlanksAreTheSameItem) {
    t.sql(
        "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', 'I-LID  ', 1.25, 5, "
        "'x', 1); INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', 'I-LID', "
        "2.5, 1, 'x', 1); INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', ' "
        "I-LID', 100, 100, 'x', 1)");
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText);
    EXPECT_FLOAT_EQ(3.75f, reply.total_costs.at(2));
    EXPECT_EQ(6, reply.units_added.at(2));
    EXPECT_EQ(6 - 1 - 2 + 1, reply.units_on_hand.at(2));
}

TEST_F(StockOverview, CorrectionsCountAsUnitsAdded) {
    corrections_ = {{"i-cup", -2}, {"I-LID", 7}, {"I-CUP", 100}};
    t.sql(
        "INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, CreateDate) "
        "VALUES ('x-1', 'T-CUPSET', 2, 'jiajia', '" +
        t.LastWeekStart() + "')");
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText);
    EXPECT_EQ(std::vector<int32_t>({6, 105, 7}), reply.units_added);
    EXPECT_EQ(std::vector<int32_t>({6, 100, 7}), reply.units_on_hand);
    EXPECT_EQ(std::vector<int32_t>({18, 1000, 0}), reply.stock_values);
    EXPECT_EQ(std::vector<float>({9999.0f, 105.0f, 7.0f}), reply.ratios);
}

TEST_F(StockOverview, ValueWrapsLikeA32BitProduct) {
    t.sql("UPDATE user_malls_itemlist_tab SET price = 2147483647 WHERE item_name = 'I-CUP'");
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText);
    // 2147483647 * 102 modulo 2^32, as a signed 32-bit value.
    EXPECT_EQ(-102, reply.stock_values.at(1));
}

TEST_F(StockOverview, LogsEveryColumnThatIsNotNull) {
    reftest::LogLines log;
    mox::String_T errorText;
    Ask(errorText);
    EXPECT_TRUE(log.contains("Now ： 102"));
    EXPECT_TRUE(log.contains("lastweek ： 0"));
    EXPECT_TRUE(log.contains("d ： 2"));  // I-LID; it has no b, a or Now line
}

TEST_F(StockOverview, RefusedBelowAuthority3AndWhenTheDatabaseFails) {
    mox::String_T errorText;
    protocol::KV_StockQuery_Reply reply = Ask(errorText, 2);
    EXPECT_EQ("1", errorText);
    EXPECT_TRUE(reply.item_bodies.empty());

    t.keyless("backend_Fennick_ReturnGoods", "x INTEGER");
    reftest::LogLines log;
    reply = Ask(errorText);
    EXPECT_NE("0", errorText);
    EXPECT_EQ(1, log.errorsStartingWith("\t [E_KV_STOCKQUERY] "));
    EXPECT_TRUE(reply.item_bodies.empty());

    t.breakDatabase();
    Ask(errorText);
    EXPECT_EQ("数据库连接失败", errorText);
}

}  // namespace
