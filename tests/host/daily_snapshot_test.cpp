#include <gtest/gtest.h>

#include <stdexcept>

#include "host/DailySnapshot.h"

namespace {

mox::LocalTime at(int day, int hour, int minute = 0) {
    mox::LocalTime t;
    t.year = 2022;
    t.month = 6;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    return t;
}

// A job whose clock the test moves and which counts its snapshots.
struct Fixture {
    mox::LocalTime now;
    int snapshots = 0;
    host::DailySnapshot worker;

    explicit Fixture(mox::LocalTime start) : now(start), worker([this] { return now; }) {
        worker.SetRun([this] { ++snapshots; });
    }
    void tickAt(mox::LocalTime t) {
        now = t;
        worker.Check();
    }
};

TEST(DailySnapshot, SnapshotOncePerDayInTheTwoOClockHour) {
    // Started at 02:30: today's snapshot counts as taken.
    Fixture f(at(5, 2, 30));
    EXPECT_EQ(f.worker.snapshotDay(), 5);
    for (auto t : {at(5, 2, 30), at(5, 2, 59), at(5, 3, 0), at(6, 1, 59)}) f.tickAt(t);
    EXPECT_EQ(f.snapshots, 0);

    f.tickAt(at(6, 2, 0));
    EXPECT_EQ(f.snapshots, 1);
    EXPECT_EQ(f.worker.snapshotDay(), 6);
    f.tickAt(at(6, 2, 1));
    f.tickAt(at(6, 2, 59));
    EXPECT_EQ(f.snapshots, 1);

    // Busy from 01:50 to 03:10: no tick falls into the hour, no snapshot.
    f.tickAt(at(7, 1, 50));
    f.tickAt(at(7, 3, 10));
    EXPECT_EQ(f.snapshots, 1);
    EXPECT_EQ(f.worker.snapshotDay(), 6);

    // Day of the month is all that counts: the 1st after the 31st.
    f.tickAt(at(1, 2, 5));
    EXPECT_EQ(f.snapshots, 2);
}

TEST(DailySnapshot, FailingSnapshotIsNotRepeatedThatDay) {
    Fixture f(at(5, 12));
    int attempts = 0;
    f.worker.SetRun([&] {
        ++attempts;
        throw std::runtime_error("snapshot failed");
    });
    f.now = at(6, 2, 0);
    EXPECT_THROW(f.worker.Check(), std::runtime_error);
    f.now = at(6, 2, 30);
    EXPECT_FALSE(f.worker.Check());
    EXPECT_EQ(attempts, 1);
}

}  // namespace
