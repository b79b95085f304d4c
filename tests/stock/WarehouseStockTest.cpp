// Commands 15 and 48 against a real database, on the history of StockTestDb.

#include "StockTestDb.h"
#include "core/ReferenceCaches.h"
#include "stock/WarehouseStock.h"

namespace {

using stocktest::StockTestDb;
using Texts = std::vector<mox::String_T>;

class WarehouseStock : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.LoadHistory();
        t.login(1, 3);
        t.login(2, 2);
    }
    protocol::KV_ReadRepertoryQuery_Reply Now(mox::String_T& errorText, int32_t uid = 1) {
        protocol::KV_ReadRepertoryQuery_Reply reply;
        errorText = "0";
        stock::ReadRepertoryQuery(t.ctx(), protocol::KV_ReadRepertoryQuery_Request{uid}, reply,
                                  errorText);
        return reply;
    }
    protocol::KV_ReadRepertoryQuerySave_Reply Saved(mox::String_T& errorText,
                                                    const char* start = "", const char* end = "",
                                                    int32_t uid = 1) {
        protocol::KV_ReadRepertoryQuerySave_Reply reply;
        errorText = "0";
        stock::ReadRepertoryQuerySave(t.ctx(),
                                      protocol::KV_ReadRepertoryQuerySave_Request{uid, start, end},
                                      reply, errorText);
        return reply;
    }
    StockTestDb t;
};

// By hand: the snapshot of 2021-03-10 plus the movements since that day
// began (the same figures as the availability check's), total over 1 to 3.
TEST_F(WarehouseStock, SnapshotPlusMovementsPerWarehouse) {
    mox::String_T errorText;
    protocol::KV_ReadRepertoryQuery_Reply reply = Now(errorText);
    EXPECT_EQ("", errorText);
    EXPECT_EQ(Texts({"袋子", "杯子", "杯盖"}), reply.item_bodies);
    EXPECT_EQ(Texts({"0", "8", "1"}), reply.shanghai_stocks);
    EXPECT_EQ(Texts({"6", "10", "1"}), reply.suzhou_stocks);
    EXPECT_EQ(Texts({"0", "0", "1"}), reply.huzhou_stocks);
    EXPECT_EQ(Texts({"6", "18", "3"}), reply.total_stocks);
}

TEST_F(WarehouseStock, OnlyTheFirstSnapshotOfTheDayIsTheBaseline) {
    // A second I-CUP row at 02:30:00, after the one of 02:00:05. If it replaced or joined the
    // earlier row as baseline, the cup's 10 in Suzhou would change.
    t.sql(
        "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:30:00', '', 1, 2, 3, "
        "6, 'I-CUP')");
    mox::String_T errorText;
    EXPECT_EQ(Texts({"6", "10", "1"}), Now(errorText).suzhou_stocks);
}

TEST_F(WarehouseStock, WithoutASnapshotTheWholeHistoryCounts) {
    t.sql("DELETE FROM backend_Fennick_RepertorySave");
    mox::String_T errorText;
    protocol::KV_ReadRepertoryQuery_Reply reply = Now(errorText);
    EXPECT_EQ(Texts({"6", "99", "-2"}), reply.suzhou_stocks);
    // I-LID's jiajia reissue order from warehouse 2 now counts as sent.
    EXPECT_EQ(Texts({"0", "3", "0"}), reply.shanghai_stocks);
    EXPECT_EQ(Texts({"6", "102", "-2"}), reply.total_stocks);
}

TEST_F(WarehouseStock, RefusalsAndFailures) {
    mox::String_T errorText;
    EXPECT_TRUE(Now(errorText, 2).item_bodies.empty());
    EXPECT_EQ("1", errorText);
    Saved(errorText, "", "", 2);
    EXPECT_EQ("1", errorText);

    t.keyless("backend_Fennick_TaobaoOrder", "x INTEGER");
    reftest::LogLines log;
    // One failing table must empty the whole reply, not just drop its term from the sums, and must
    // log a single error line.
    EXPECT_TRUE(Now(errorText).item_bodies.empty());
    EXPECT_NE("", errorText);
    EXPECT_EQ(1, log.errorsStartingWith("\t [E_KV_REPERTORYQUERY] "));

    // Comes last, because the checks above need a working connection.
    t.breakDatabase();
    Now(errorText);
    EXPECT_EQ("数据库连接失败", errorText);
}

TEST_F(WarehouseStock, StoredSnapshotsNewestFirstPerItem) {
    t.sql(
        "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:00:07', '', 0, 0, 0, "
        "5, 'I-BAG')");
    mox::String_T errorText;
    protocol::KV_ReadRepertoryQuerySave_Reply all =
        Saved(errorText);  // the first command since start
    EXPECT_EQ("0", errorText);
    // I-BAG's row is all "0" in the three warehouses and is left out.
    EXPECT_EQ(Texts({"杯盖", "杯子", "杯子"}), all.item_bodies);
    EXPECT_EQ(Texts({"2021-03-10 02:00:06", "2021-03-10 02:00:05", "2021-03-09 02:00:05"}),
              all.save_times);
    EXPECT_EQ(Texts({"0", "5", "1"}), all.shanghai_stocks);
    EXPECT_EQ(Texts({"3", "10", "1"}), all.suzhou_stocks);
    EXPECT_EQ(Texts({"1", "0", "1"}), all.huzhou_stocks);
    EXPECT_EQ(Texts({"4", "15", "3"}), all.total_stocks);

    protocol::KV_ReadRepertoryQuerySave_Reply day = Saved(errorText, "2021-03-10", "2021/3/10");
    EXPECT_EQ(Texts({"杯盖", "杯子"}), day.item_bodies);
    EXPECT_EQ(Texts({"4", "15"}), day.total_stocks);

    EXPECT_EQ(3u, Saved(errorText, "2021-03-10", "").item_bodies.size());  // both or none
    Saved(errorText, "2021-03-10", "tomorrow");
    EXPECT_EQ("日期格式错误[tomorrow]", errorText);
}

}  // namespace
