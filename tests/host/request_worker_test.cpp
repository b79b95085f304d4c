#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/RequestWorker.h"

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

// A worker whose clock the test moves and which counts its snapshots.
struct Fixture {
    mox::LocalTime now;
    int snapshots = 0;
    RequestWorker worker;

    explicit Fixture(mox::LocalTime start) : now(start), worker([this] { return now; }) {
        worker.SetSnapshot([this] { ++snapshots; });
    }
    void tickAt(mox::LocalTime t) {
        now = t;
        worker.Step();
    }
};

TEST(RequestWorker, SnapshotOncePerDayInTheTwoOClockHour) {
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

TEST(RequestWorker, FailingSnapshotIsNotRepeatedThatDay) {
    Fixture f(at(5, 12));
    int attempts = 0;
    f.worker.SetSnapshot([&] {
        ++attempts;
        throw std::runtime_error("snapshot failed");
    });
    f.now = at(6, 2, 0);
    EXPECT_THROW(f.worker.CheckDailySnapshot(), std::runtime_error);
    f.now = at(6, 2, 30);
    EXPECT_FALSE(f.worker.CheckDailySnapshot());
    EXPECT_EQ(attempts, 1);
}

TEST(RequestWorker, DrainsEverythingQueuedAndDropsOtherHeadTypes) {
    Fixture f(at(5, 12));
    std::deque<ReceivedEntry> queue;
    auto request = [](int32_t id, uint16_t headType = wire::kHeadKorvaneRequest) {
        auto r = std::make_shared<CCmdKorvaneRequest>();
        r->commandId = id;
        r->headType = headType;
        return ReceivedEntry{nullptr, r};
    };
    ReceivedEntry lost;
    lost.connectionLost = true;
    queue = {request(1), lost, request(2, 999), request(3)};
    std::vector<std::string> ran;
    f.worker.SetQueue(
        [&] {
            if (queue.empty())
                return ReceivedEntry{};
            ReceivedEntry e = queue.front();
            queue.pop_front();
            return e;
        },
        [&](const mox::SharedPtr<CCmdKorvaneRequest>& r, const ConnectionPtr&) {
            ran.push_back(std::to_string(r->commandId));
            // One that arrives while the step runs is handled in it too.
            if (r->commandId == 1)
                queue.push_back(request(4));
        },
        [&](const ConnectionPtr&) { ran.push_back("logout"); });
    f.worker.Step();
    // The loss is handled in its place between the requests.
    EXPECT_EQ(ran, (std::vector<std::string>{"1", "logout", "3", "4"}));
    EXPECT_TRUE(queue.empty());
}

}  // namespace
