// The daily snapshot against a real database, driven by the daily snapshot job
// with an injected clock, on the history of StockTestDb.

#include "StockTestDb.h"
#include "host/DailySnapshot.h"
#include "stock/StockSnapshot.h"

namespace {

using stocktest::StockTestDb;
using Rows = std::vector<std::vector<std::string>>;

// All times lie in March 2021 with zero seconds, which is why the expected SaveTime values end in
// ":00".
mox::LocalTime At(int day, int hour, int minute = 0) {
    return mox::LocalTime{2021, 3, day, hour, minute, 0, 0};
}

class StockSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.LoadHistory();
    }
    // A worker started at start whose snapshot is the real one.
    std::unique_ptr<host::DailySnapshot> StartedAt(mox::LocalTime start) {
        now = start;
        auto worker = std::make_unique<host::DailySnapshot>([this] { return now; });
        worker->SetRun([this] { stock::SaveRepertoryQuery(t.ctx(), [this] { return now; }); });
        return worker;
    }
    Rows SavedOn(const std::string& day) {
        return t.select("SELECT * FROM backend_Fennick_RepertorySave WHERE SaveTime >= '" + day +
                            " 00:00:00' AND SaveTime < '" + day + " 23:59:59' ORDER BY ItemName",
                        {"SaveTime", "RepertoryShangHai", "RepertorySuZhou", "RepertoryHuZhou",
                         "RepertoryTotal", "ItemName", "Remark"});
    }
    mox::LocalTime now;
    StockTestDb t;
};

// I-CUP in Suzhou: 10 saved on 03-10, + 4 added, - 3 consumed, - 2 shipped orders, - 2 Taobao
// units, + 2 returned, + 1 Taobao return = 10. Shanghai: 5 + 3 = 8. The 100 units added on 03-09
// are already in the baseline.
TEST_F(StockSnapshot, OncePerDayInTheTwoOClockHourWithTheStockAtMidnight) {
    auto worker = StartedAt(At(11, 1, 30));
    struct Step {
        mox::LocalTime at;
        bool snapshot;
    } steps[] = {
        {At(11, 2, 0), false},  // the day the server started
        {At(12, 1, 59), false}, {At(12, 2, 0), true}, {At(12, 2, 30), false}, {At(12, 3, 0), false},
    };
    for (const Step& s : steps) {
        now = s.at;
        EXPECT_EQ(s.snapshot, worker->Check()) << s.at.day << " " << s.at.hour;
    }
    // The previous snapshot plus every movement of 03-10 and 03-11.
    EXPECT_EQ((Rows{{"2021-03-12 02:00:00", "0", "6", "0", "6", "I-BAG", ""},
                    {"2021-03-12 02:00:00", "8", "10", "0", "18", "I-CUP", ""},
                    {"2021-03-12 02:00:00", "1", "1", "1", "3", "I-LID", ""}}),
              SavedOn("2021-03-12"));
}

// Suzhou stood at 10 on 03-12; the 5 units of 03-13 make 15, and the 50 of 03-15 stay out.
TEST_F(StockSnapshot, AfterAnOutageTheMissedDaysAreIncluded) {
    auto worker = StartedAt(At(11, 23));
    now = At(12, 2, 5);
    ASSERT_TRUE(worker->Check());
    t.sql(
        "INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-13 09:00:00', 'I-CUP', 1, 5, "
        "'新货', 1); INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-15 09:00:00', "
        "'I-CUP', 1, 50, '今天', 1)");
    now = At(15, 2, 5);  // three days without the server
    ASSERT_TRUE(worker->Check());
    Rows rows = SavedOn("2021-03-15");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"2021-03-15 02:05:00", "8", "15", "0", "23", "I-CUP", ""}),
              rows[1]);  // the addition of today counts from tomorrow
}

// The hour fits and nothing is saved for the day yet, but the day of the start is still left out.
TEST_F(StockSnapshot, NoneOnTheDayAServerStartsInsideTheHour) {
    auto worker = StartedAt(At(12, 2, 30));
    EXPECT_FALSE(worker->Check());
    EXPECT_TRUE(SavedOn("2021-03-12").empty());
}

// The first row has a total of 15, the later one 6. Movements since then add 3 net, so 18 proves
// the first was used; the later one would give 9.
TEST_F(StockSnapshot, FirstRowOfTwoSnapshotsOfADayIsTheBaseline) {
    t.sql(
        "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:30:00', '', 1, 2, 3, "
        "6, 'I-CUP')");
    now = At(12, 2);
    stock::SaveRepertoryQuery(t.ctx(), [this] { return now; });
    EXPECT_EQ("18", SavedOn("2021-03-12").at(1).at(4));
}

// Without a baseline the 100 units of 03-09 count as well: 100 + 4 - 3 - 3 - 2 + 2 + 1 = 99 in
// Suzhou. I-LID shows that a negative stock is stored as it is, not raised to 0.
TEST_F(StockSnapshot, FirstSnapshotOfAnEmptyTableCountsTheWholeHistory) {
    t.sql("DELETE FROM backend_Fennick_RepertorySave");
    now = At(12, 2);
    stock::SaveRepertoryQuery(t.ctx(), [this] { return now; });
    EXPECT_EQ((Rows{{"2021-03-12 02:00:00", "0", "6", "0", "6", "I-BAG", ""},
                    {"2021-03-12 02:00:00", "3", "99", "0", "102", "I-CUP", ""},
                    {"2021-03-12 02:00:00", "0", "-2", "0", "-2", "I-LID", ""}}),
              SavedOn("2021-03-12"));
}

TEST_F(StockSnapshot, FailureIsLoggedAndRowsWrittenStay) {
    // Leaves the table without the columns the snapshot reads, so its query fails; the error must
    // end up in the log and not reach the caller as an exception.
    t.keyless("backend_Fennick_StockExpend", "x INTEGER");
    reftest::LogLines log;
    now = At(12, 2);
    stock::SaveRepertoryQuery(t.ctx(), [this] { return now; });
    EXPECT_EQ(1, log.errorsStartingWith("\t [E_KV_REPERTORYQUERY] "));
    EXPECT_TRUE(SavedOn("2021-03-12").empty());
}

}  // namespace
