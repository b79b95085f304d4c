#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/ReceiveQueue.h"

namespace {

using std::chrono::milliseconds;

class Connection : public net::ClientConnection {
public:
    explicit Connection(uint32_t number) : number_(number) {}
    uint32_t connectionNumber() const override { return number_; }
    bool isOpen() const override { return true; }

private:
    uint32_t number_;
};

net::ReceivedEntry Request(const net::ConnectionPtr& connection, int32_t id) {
    net::ReceivedEntry entry;
    entry.connection = connection;
    entry.envelope = std::make_shared<protocol::CCmdKorvaneRequest>();
    entry.envelope->commandId = id;
    return entry;
}

int32_t IdOf(const net::ReceivedEntry& entry) {
    return entry ? entry.envelope->commandId : -1;
}

TEST(ReceiveQueue, OneConnectionRunsOneAtATimeOthersPassIt) {
    net::ReceiveQueue queue(10);
    auto a = std::make_shared<Connection>(1);
    auto b = std::make_shared<Connection>(2);
    for (int32_t id : {1, 2}) queue.Push(Request(a, id));
    queue.Push(Request(b, 3));

    net::ReceivedEntry first = queue.Pop(milliseconds(0));
    EXPECT_EQ(IdOf(first), 1);
    // a's second waits for its first; b's runs beside it.
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 3);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);
    queue.Done(a);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 2);
}

TEST(ReceiveQueue, DoneWakesALaneWaitingForThatConnection) {
    net::ReceiveQueue queue(10);
    auto a = std::make_shared<Connection>(1);
    queue.Push(Request(a, 1));
    queue.Push(Request(a, 2));
    ASSERT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    std::thread finisher([&] {
        std::this_thread::sleep_for(milliseconds(20));
        queue.Done(a);
    });
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(5000))), 2);
    finisher.join();
}

TEST(ReceiveQueue, FullQueueCallsTheRoomHookOnceALaneTakesOne) {
    net::ReceiveQueue queue(2);
    int hooks = 0;
    queue.SetRoomHook([&] { ++hooks; });
    auto a = std::make_shared<Connection>(1);
    EXPECT_TRUE(queue.WaitForRoom(true));
    queue.Push(Request(a, 1));
    queue.Push(Request(a, 2));
    EXPECT_FALSE(queue.WaitForRoom(true));
    // A loss never waits and does not count.
    net::ReceivedEntry lost;
    lost.connection = std::make_shared<Connection>(2);
    lost.connectionLost = true;
    queue.Push(lost);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(queue.WaitForRoom(true));
}

TEST(ReceiveQueue, ConnectionsTakeTurnsAndEachKeepsItsOrder) {
    net::ReceiveQueue queue(100);
    auto a = std::make_shared<Connection>(1);
    auto b = std::make_shared<Connection>(2);
    auto c = std::make_shared<Connection>(3);
    // a's backlog came first, yet b and c do not wait behind all of it.
    for (int32_t id : {1, 2, 3, 4}) queue.Push(Request(a, id));
    for (int32_t id : {5, 6}) queue.Push(Request(b, id));
    queue.Push(Request(c, 7));
    net::ReceivedEntry lost;
    lost.connection = b;
    lost.connectionLost = true;
    queue.Push(lost);

    // As one lane: each entry is done before the next is taken.
    std::vector<int32_t> order;
    while (net::ReceivedEntry entry = queue.Pop(milliseconds(0))) {
        order.push_back(entry.connectionLost ? 0 : IdOf(entry));
        queue.Done(entry.connection);
    }
    // The loss of b stays behind b's requests.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 5, 7, 2, 6, 3, 0, 4}));
}

TEST(ReceiveQueue, RunningConnectionRejoinsTheTurnBehindThoseThatWaited) {
    net::ReceiveQueue queue(100);
    auto a = std::make_shared<Connection>(1);
    auto b = std::make_shared<Connection>(2);
    queue.Push(Request(a, 1));
    ASSERT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    // Sent while its first runs.
    queue.Push(Request(a, 2));
    queue.Push(Request(b, 3));
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 3);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);
    queue.Done(a);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 2);
}

TEST(ReceiveQueue, ConnectionsWithoutALoginHoldAQuarterOfTheBoundBetweenThem) {
    net::ReceiveQueue queue(8);
    int hooks = 0;
    queue.SetRoomHook([&] { ++hooks; });
    ASSERT_EQ(queue.boundBeforeLogin(), 2u);
    auto stranger = std::make_shared<Connection>(1);
    auto other = std::make_shared<Connection>(2);
    auto staff = std::make_shared<Connection>(3);
    staff->MarkLoggedIn();
    ASSERT_TRUE(queue.WaitForRoom(false));
    queue.Push(Request(stranger, 1));
    ASSERT_TRUE(queue.WaitForRoom(false));
    queue.Push(Request(other, 2));
    // Their share is taken; the staff's room is not.
    EXPECT_FALSE(queue.WaitForRoom(false));
    for (int32_t id = 3; id <= 6; ++id) {
        ASSERT_TRUE(queue.WaitForRoom(true)) << id;
        queue.Push(Request(staff, id));
    }

    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(queue.WaitForRoom(false));
    // Queued once its connection has logged in, a request counts as the
    // staff's.
    stranger->MarkLoggedIn();
    queue.Done(stranger);
    queue.Push(Request(stranger, 7));
    EXPECT_TRUE(queue.WaitForRoom(false));
    for (int32_t id : {8, 9}) queue.Push(Request(staff, id));
    // The whole bound stops everyone.
    EXPECT_FALSE(queue.WaitForRoom(true));
    EXPECT_EQ(queue.size(), 8u);
}

TEST(ReceiveQueue, HeldConnectionIsPassedOverAndFreesItsPlacesUntilReleased) {
    net::ReceiveQueue queue(2);
    bool roomCalled = false;
    queue.SetRoomHook([&] { roomCalled = true; });
    auto held = std::make_shared<Connection>(1);
    auto other = std::make_shared<Connection>(2);
    queue.Push(Request(held, 1));
    ASSERT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    for (int32_t id : {2, 3}) queue.Push(Request(held, id));
    EXPECT_FALSE(queue.WaitForRoom(true));

    // Its request that runs goes on; the queued ones wait and leave room.
    queue.Hold(held.get());
    EXPECT_TRUE(roomCalled);
    EXPECT_EQ(queue.size(), 0u);
    queue.Done(held);
    queue.Push(Request(held, 4));
    queue.Push(Request(other, 9));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 9);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);

    queue.Release(held.get());
    EXPECT_EQ(queue.size(), 3u);
    for (int32_t id : {2, 3, 4}) {
        EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), id);
        queue.Done(held);
    }
}

TEST(ReceiveQueue, ARequestHandedBackKeepsItsConnectionAndGoesFirstEvenAfterAStop) {
    net::ReceiveQueue queue(10);
    auto a = std::make_shared<Connection>(1);
    auto b = std::make_shared<Connection>(2);
    for (int32_t id : {1, 2}) queue.Push(Request(a, id));
    queue.Push(Request(b, 3));
    net::ReceivedEntry login = queue.Pop(milliseconds(0));
    ASSERT_EQ(IdOf(login), 1);
    // Let go of without Done: a's next request stays behind it.
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 3);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);

    // Handed back from another thread, it wakes a waiting lane.
    std::thread pool([&] {
        std::this_thread::sleep_for(milliseconds(20));
        queue.Resume(login);
    });
    login = queue.Pop(milliseconds(5000));
    EXPECT_EQ(IdOf(login), 1);
    pool.join();
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);

    // Handed back again, it goes before b's request, which waited longer.
    queue.Push(Request(b, 4));
    queue.Done(b);
    queue.Resume(login);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 4);
    queue.Done(a);

    // After a stop only what is handed back is taken.
    queue.Stop();
    queue.Resume(Request(b, 5));
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 5);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);
    EXPECT_EQ(queue.size(), 1u);  // a's second request, dropped at the stop
}

TEST(ReceiveQueue, StopEndsEveryWait) {
    net::ReceiveQueue queue(2);
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(20));
        queue.Stop();
    });
    EXPECT_FALSE(queue.Pop(milliseconds(60000)));
    stopper.join();
}

}  // namespace
