// The pool's bound and its stop, with jobs that wait for a gate instead of
// hashing.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/PasswordCheckPool.h"

namespace {

using core::PasswordCheckPool;

// Jobs that run until the gate opens.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void WaitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

TEST(PasswordCheckPool, AFullQueueTakesNothingMoreAndAStopDropsWhatWaitsAndFinishesWhatRuns) {
    PasswordCheckPool pool(2, 3);
    Gate gate;
    std::atomic<int> ran{0};
    auto job = [&] {
        gate.Wait();
        ++ran;
    };
    EXPECT_EQ(pool.Submit(job), PasswordCheckPool::Taken::Yes);
    EXPECT_EQ(pool.Submit(job), PasswordCheckPool::Taken::Yes);
    gate.WaitForWaiting(2);
    EXPECT_EQ(pool.running(), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.Submit(job), PasswordCheckPool::Taken::Yes);
    EXPECT_EQ(pool.waiting(), 3u);
    EXPECT_EQ(pool.Submit(job), PasswordCheckPool::Taken::Full);

    std::thread opener([&] {
        // The stop has dropped the waiting ones by the time the running ones
        // may end: nothing else can start.
        while (pool.waiting() != 0) std::this_thread::yield();
        gate.Open();
    });
    EXPECT_EQ(pool.Stop(), 3u);
    opener.join();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(pool.Submit(job), PasswordCheckPool::Taken::Stopped);
    EXPECT_EQ(pool.Stop(), 0u);
}

}  // namespace
