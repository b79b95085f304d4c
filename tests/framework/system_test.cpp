#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "mox/Log.h"
#include "mox/ServiceSystem.h"
#include "mox/Thread.h"
#include "mox/Utility.h"

namespace {

// Counts its passes, throws on the ones it is told to, and stops itself
// after stopAfter passes.
class CountingSystem : public mox::System {
public:
    int stopAfter = 5;
    int throwOn = -1;
    bool initResult = true;
    std::atomic<int> passes{0};
    std::atomic<int> exits{0};
    std::atomic<uint32_t> tickThread{0};
    std::vector<uint32_t> elapsed;

protected:
    bool init() override { return initResult; }
    void exit() override { ++exits; }
    void onTick(uint32_t ms) override {
        tickThread = mox::currentThreadId();
        elapsed.push_back(ms);
        int n = ++passes;
        passes.notify_all();
        if (n >= stopAfter)
            shutdown();
        if (n == throwOn)
            throw std::runtime_error("boom");
    }
};

TEST(System, ExceptionInTickIsLoggedAndTheLoopGoesOn) {
    CountingSystem s;
    s.throwOn = 2;
    // A clock that starts just before the 32-bit wrap and steps 50 ms.
    uint32_t now = 0xFFFFFFF0u;
    s.setClock([&] { return now += 50; });
    std::vector<std::string> errors;
    mox::Log::setObserver([&](mox::Log::Level level, const std::string& text) {
        if (level == mox::Log::Level::Error)
            errors.push_back(text);
    });
    unsigned whistles = mox::Log::whistleCount();

    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.threadId(), mox::currentThreadId());
    s.start();
    s.unload();
    mox::Log::setObserver({});

    EXPECT_EQ(s.passes, 5);
    EXPECT_EQ(s.exits, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(mox::Log::whistleCount(), whistles + 1);
    // Elapsed time across the wrap is still one step.
    EXPECT_EQ(s.elapsed, (std::vector<uint32_t>{0, 50, 50, 50, 50}));
}

TEST(System, ShutdownBeforeStartEndsTheLoopAtOnce) {
    CountingSystem s;
    s.shutdown();
    s.attachYield(mox::Yield::createInstance(60000));
    ASSERT_TRUE(s.load());
    s.start();
    EXPECT_EQ(s.passes, 0);
}

TEST(Thread, RunsTheSystemOnItsOwnThreadUntilStopped) {
    auto s = std::make_shared<CountingSystem>();
    s->stopAfter = 1 << 30;
    // A long pause: stop() must wake it rather than wait it out.
    s->attachYield(mox::Yield::createInstance(60000));
    mox::Thread thread;
    ASSERT_TRUE(thread.start(s));
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(s->threadId(), mox::currentThreadId());
    s->passes.wait(0);  // the first pass has run
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(s->exits, 1);
    EXPECT_GE(s->passes, 1);
    EXPECT_EQ(s->tickThread, s->threadId());
    thread.stop();  // again: nothing
}

TEST(Thread, FailedLoadEndsTheThread) {
    auto s = std::make_shared<CountingSystem>();
    s->initResult = false;
    mox::Thread thread;
    EXPECT_FALSE(thread.start(s));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(s->passes, 0);
    EXPECT_EQ(s->exits, 0);
}

class StoppingService : public mox::ServiceSystem {
public:
    std::vector<int> statesSeen;

protected:
    void onTick(uint32_t) override {
        statesSeen.push_back(launchState());
        EXPECT_EQ(runningSystem().get(), this);
        shutdownSystem();
    }
    void exit() override { statesSeen.push_back(launchState()); }
};

// The run happens once per process, so one test walks it all.
TEST(ServiceSystem, RunsOnceAndWalksTheLaunchStates) {
    std::shared_ptr<StoppingService> service;
    EXPECT_TRUE(mox::ServiceSystem::run([&] {
        service = std::make_shared<StoppingService>();
        return service;
    }));
    EXPECT_EQ(service->statesSeen, (std::vector<int>{1, 2}));
    EXPECT_EQ(mox::ServiceSystem::launchState(), 4);
    EXPECT_EQ(mox::ServiceSystem::runningSystem(), nullptr);

    bool created = false;
    EXPECT_FALSE(mox::ServiceSystem::run([&] {
        created = true;
        return std::make_shared<StoppingService>();
    }));
    EXPECT_FALSE(created);
}

}  // namespace

namespace {

// An hour-long pause: the test ends only because the nudge ends it.
TEST(Yield, NudgeEndsTheCurrentOrTheNextPauseOnly) {
    mox::Yield yield(3600 * 1000);
    // Before the pause: the next one returns at once.
    yield.nudge();
    yield.nudge();
    yield.pause();
    // During the pause (or just before it, which the flag covers).
    std::thread other([&] { yield.nudge(); });
    yield.pause();
    other.join();
}

TEST(Thread, ContractIsCheckedInEveryBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mox::checkThread(0, "unbound");
    mox::checkThread(mox::currentThreadId(), "own thread");
    uint32_t other = 0;
    std::thread([&] { other = mox::currentThreadId(); }).join();
    EXPECT_NE(other, mox::currentThreadId());
    EXPECT_DEATH(mox::checkThread(other, "Example::Call"),
                 "thread contract broken: Example::Call called on thread [0-9]+, belongs to "
                 "thread [0-9]+");
}

}  // namespace
