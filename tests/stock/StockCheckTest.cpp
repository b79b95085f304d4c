// The stock figures of the availability check and the check itself against a
// real database, on the history of StockTestDb.

#include "StockTestDb.h"
#include "stock/StockCheck.h"
#include "stock/StockFigures.h"

namespace {

using stocktest::StockTestDb;

TEST(NormalizeDayStart, PadsSingleDigitFieldsAndCutsTheTime) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2017/5/3 2:00:05", "2017/05/03 00:00:00"},
        {"2017-12-03 02:00:05", "2017-12-03 00:00:00"},
        {"2017-1-13 12:00:00", "2017-01-13 00:00:00"},
        {"2017/11/3", "2017/11/03 00:00:00"},
        {"", " 00:00:00"},
    };
    for (const Case& c : cases) {
        mox::String_T text = c.in;
        stock::NormalizeDayStart(text);
        EXPECT_EQ(c.out, text) << c.in;
    }
}

TEST(BoundDateTime, CanonicalWhenTheTextIsADate) {
    EXPECT_EQ("2017-05-03 00:00:00", stock::BoundDateTime("2017/05/03 00:00:00"));
    EXPECT_EQ("not a date", stock::BoundDateTime("not a date"));
}

class StockCheck : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.LoadHistory();
    }
    stock::StockMap Stock(int32_t warehouse) {
        stock::ReloadStockCaches(t.ctx());
        stock::StockMap map;
        stock::LoadStockMap(t.ctx(), warehouse, {"I-BAG", "I-CUP", "I-LID", "I-VIRT"}, map);
        return map;
    }
    StockTestDb t;
};

// Worked out by hand from the history: the snapshot of 2021-03-10 in the
// warehouse's column plus b - c - d + e + i - h since 2021-03-10 00:00.
TEST_F(StockCheck, FiguresAreTheSnapshotPlusTheMovementsSinceItsDay) {
    struct Case {
        int32_t warehouse;
        int32_t cup, lid, bag;
    } cases[] = {
        // I-CUP in 1: 10 + (4 - 3 - 2 + 2 + 1 - 2); I-LID: 3 + (0 - 1 - 1);
        // I-BAG sold through jiajia but is in no set meal: 6.
        {1, 10, 1, 6},
        {2, 8, 1, 0},  // I-CUP: 5 + 3; I-LID: 0 + one return
        {3, 0, 1, 0},
        {4, 0, 0, 0},  // no snapshot column: the movements alone
    };
    for (const Case& c : cases) {
        stock::StockMap map = Stock(c.warehouse);
        EXPECT_EQ(c.cup, map["I-CUP"]) << c.warehouse;
        EXPECT_EQ(c.lid, map["I-LID"]) << c.warehouse;
        EXPECT_EQ(c.bag, map["I-BAG"]) << c.warehouse;
        EXPECT_EQ(0, map["I-VIRT"]) << c.warehouse;
    }
}

TEST_F(StockCheck, LogsTheStockOfEveryItemComputed) {
    reftest::LogLines log;
    Stock(1);
    EXPECT_TRUE(log.contains("1 杯子 库存 0"));  // before the snapshot is added
    EXPECT_TRUE(log.contains("1 杯盖 库存 -2"));
    EXPECT_TRUE(log.contains("1 袋子 库存 6"));
    EXPECT_FALSE(log.contains("虚拟 库存"));
}

TEST_F(StockCheck, OnlyTheFirstSnapshotOfTheDayIsTheBaseline) {
    // A restart in the 02:00 hour saved the day twice: the baseline is the
    // first row, as for the warehouse query.
    t.sql(
        "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:30:00', '', 1, 2, 3, 6, "
        "'I-CUP')");
    EXPECT_EQ(10, Stock(1)["I-CUP"]);
}

TEST_F(StockCheck, NamesWithTrailingBlanksAreTheSameItem) {
    struct Case {
        const char* statement;
        int32_t cup;  // I-CUP in warehouse 1, 10 before
    } cases[] = {
        {"INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', 'I-CUP ', 1, 5, "
         "'x', 1)",
         15},
        {"INSERT INTO backend_Fennick_StockExpend VALUES ('2021-03-11 09:00:00', 'I-CUP   ', 2, "
         "'x', 1)",
         8},
        {"INSERT INTO backend_Fennick_ReturnGoods (AddDate, item_name_2, RepertoryID) VALUES "
         "('2021-03-11 09:00:00', 'I-CUP ', 1)",
         11},
        // Shipped naming the cup twice, once with a blank after: one order.
        {"INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, "
         "item_name_1, item_name_2, FinallyPrintTime) VALUES ('x-1', 'T-CUPSET', 2, 'jiajia', 1, "
         "'I-CUP', 'I-CUP ', '2021-03-11 09:00:00')",
         9},
        {"UPDATE backend_Fennick_RepertorySave SET ItemName = 'I-CUP ' WHERE ItemName = 'I-CUP'",
         10},
        // A blank before makes another name, as on SQL Server.
        {"INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', ' I-CUP', 1, 5, "
         "'x', 1)",
         10},
    };
    for (const Case& c : cases) {
        StockTestDb db;
        db.LoadHistory();
        db.sql(c.statement);
        stock::ReloadStockCaches(db.ctx());
        stock::StockMap map;
        stock::LoadStockMap(db.ctx(), 1, {"I-CUP"}, map);
        EXPECT_EQ(c.cup, map["I-CUP"]) << c.statement;
    }
}

TEST_F(StockCheck, EmptySnapshotTableCountsFromTheBeginningOfTime) {
    t.sql("DELETE FROM backend_Fennick_RepertorySave");
    // I-CUP in 1 over the whole history: 104 - 3 - 3 + 2 + 1 - 2.
    EXPECT_EQ(99, Stock(1)["I-CUP"]);
}

TEST_F(StockCheck, TestsTheItemsTheOrderShips) {
    struct Case {
        const char* sendNumber;
        int32_t warehouse;
        bool able;
        const char* line;  // logged when refused
    } cases[] = {
        {stocktest::kInStock, 1, true, nullptr},
        {stocktest::kInStock, 3, false, "item_name: I-CUP 不足！ -- 补发"},
        {stocktest::kInStock, 4, false, "item_name: I-CUP 不足！ -- 补发"},
        {stocktest::kBagOnly, 1, true, nullptr},
        {stocktest::kBagOnly, 2, false, "item_name: I-BAG 不足！ -- 补发"},
        {stocktest::kVirtual, 1, false, "item_name: I-VIRT 不足！ -- 补发"},
        // A reissue order ships the items of its reissue record (I-BAG),
        // not the virtual item of its own row.
        {stocktest::kReissue, 1, true, nullptr},
        {stocktest::kReissue, 3, false, "item_name: I-BAG 不足！ -- 补发"},
        {stocktest::kNoSuchOrder, 1, false, nullptr},
    };
    // Each check on its own, then with the figures a bulk request computes
    // beforehand for all the orders: the same answers and the same lines.
    const std::vector<mox::String_T> all = {stocktest::kInStock, stocktest::kBagOnly,
                                            stocktest::kVirtual, stocktest::kReissue,
                                            stocktest::kNoSuchOrder};
    for (bool prefetched : {false, true}) {
        for (const Case& c : cases) {
            const stock::StockPrefetch prefetch =
                prefetched ? stock::PrefetchStock(t.ctx(), all, c.warehouse)
                           : stock::StockPrefetch{};
            reftest::LogLines log;
            EXPECT_EQ(c.able, stock::CheckRepertoryAble(t.ctx(), c.sendNumber, c.warehouse,
                                                        prefetched ? &prefetch : nullptr))
                << c.sendNumber << " in " << c.warehouse << (prefetched ? ", prefetched" : "");
            if (c.line) {
                EXPECT_TRUE(log.contains(c.line)) << c.sendNumber << " in " << c.warehouse;
            }
            if (prefetched) {  // the figures came from the prefetch
                EXPECT_FALSE(log.contains("库存")) << c.sendNumber << " in " << c.warehouse;
            }
        }
    }
}

TEST_F(StockCheck, LogsTheOrderItReads) {
    reftest::LogLines log;
    stock::CheckRepertoryAble(t.ctx(), stocktest::kReissue, 1);
    EXPECT_TRUE(log.contains("Type : fnk_wuliaobufa"));
    EXPECT_TRUE(log.contains("item_name_1 : I-VIRT"));
    EXPECT_FALSE(log.contains("item_name_2 :"));
}

TEST_F(StockCheck, ReissueOrderWithoutItsRecordIsRefused) {
    t.sql("DELETE FROM backend_Fennick_Reissue");
    EXPECT_FALSE(stock::CheckRepertoryAble(t.ctx(), stocktest::kReissue, 1));
}

TEST_F(StockCheck, FailedOrderReadCountsAsAvailable) {
    t.keyless("backend_Fennick_Logistics", "x INTEGER");
    reftest::LogLines log;
    EXPECT_TRUE(stock::CheckRepertoryAble(t.ctx(), stocktest::kInStock, 1));
    EXPECT_EQ(1, log.errorsStartingWith("\t CheckRepertoryAble "));
}

TEST_F(StockCheck, FailedStockStatementLeavesTheItemsOutOfStock) {
    t.keyless("backend_Fennick_StockAdd", "x INTEGER");
    reftest::LogLines log;
    EXPECT_FALSE(stock::CheckRepertoryAble(t.ctx(), stocktest::kInStock, 1));
    EXPECT_EQ(1, log.errorsStartingWith("\t 检查库存量失败 "));
}

TEST_F(StockCheck, UnusableConnectionFailsTheCheck) {
    t.breakDatabase();
    reftest::LogLines log;
    EXPECT_FALSE(stock::CheckRepertoryAble(t.ctx(), stocktest::kInStock, 1));
    EXPECT_TRUE(log.contains("数据库连接失败"));
}

}  // namespace
