#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "net/ReceiveQueue.h"

namespace {

using std::chrono::milliseconds;

class Connection : public ClientConnection {
public:
    explicit Connection(uint32_t number) : number_(number) {}
    uint32_t connectionNumber() const override { return number_; }
    bool isOpen() const override { return true; }

private:
    uint32_t number_;
};

ReceivedEntry Request(const ConnectionPtr& connection, int32_t id) {
    ReceivedEntry entry;
    entry.connection = connection;
    entry.envelope = std::make_shared<CCmdKorvaneRequest>();
    entry.envelope->commandId = id;
    return entry;
}

int32_t IdOf(const ReceivedEntry& entry) {
    return entry ? entry.envelope->commandId : -1;
}

TEST(ReceiveQueue, OneConnectionRunsOneAtATimeOthersPassIt) {
    ReceiveQueue queue(10);
    auto a = std::make_shared<Connection>(1);
    auto b = std::make_shared<Connection>(2);
    for (int32_t id : {1, 2}) queue.Push(Request(a, id));
    queue.Push(Request(b, 3));

    ReceivedEntry first = queue.Pop(milliseconds(0));
    EXPECT_EQ(IdOf(first), 1);
    // a's second waits for its first; b's runs beside it.
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 3);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), -1);
    queue.Done(a);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 2);
}

TEST(ReceiveQueue, DoneWakesALaneWaitingForThatConnection) {
    ReceiveQueue queue(10);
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
    ReceiveQueue queue(2);
    int hooks = 0;
    queue.SetRoomHook([&] { ++hooks; });
    auto a = std::make_shared<Connection>(1);
    EXPECT_TRUE(queue.WaitForRoom());
    queue.Push(Request(a, 1));
    queue.Push(Request(a, 2));
    EXPECT_FALSE(queue.WaitForRoom());
    // A loss never waits and does not count.
    ReceivedEntry lost;
    lost.connection = std::make_shared<Connection>(2);
    lost.connectionLost = true;
    queue.Push(lost);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(IdOf(queue.Pop(milliseconds(0))), 1);
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(queue.WaitForRoom());
}

TEST(ReceiveQueue, StopEndsEveryWait) {
    ReceiveQueue queue(2);
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(20));
        queue.Stop();
    });
    EXPECT_FALSE(queue.Pop(milliseconds(60000)));
    stopper.join();
}

}  // namespace
