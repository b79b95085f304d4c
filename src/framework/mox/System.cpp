/*
 * Drives the tick loop and the pause between its passes. start() alternates tick() with the
 * yield's pause() until the shutdown flag is set. Other threads reach a pausing loop in two ways:
 * shutdown() wakes the yield for good, and nudge() ends a single pause.
 */
#include "mox/System.h"

#include <chrono>

#include "mox/Log.h"
#include "mox/Utility.h"

namespace mox {

void Yield::pause() {
    if (streaming_) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (std::chrono::steady_clock::now() < until) {
            if (awake_.load())
                return;
            if (takeNudge())
                return;
        }
    }
    std::unique_lock lock(mutex_);
    // Raised before wait_for tests nudged_, while nudge() sets nudged_ before it reads sleeping_:
    // in whatever order the two threads run, one sees the other's flag, so no nudge is slept
    // through.
    sleeping_.store(true);
    streaming_ = woken_.wait_for(lock, std::chrono::milliseconds(milliseconds_),
                                 [this] { return awake_.load() || nudged_.load(); });
    sleeping_.store(false);
    nudged_.store(false);
}

void Yield::wake() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so it cannot slip in between the sleeper's test and its wait, where
        // the notify would be lost.
        awake_.store(true);
    }
    woken_.notify_all();
}

void Yield::nudge() {
    if (nudged_.exchange(true))
        return;
    // A sleeper that has not yet seen the flag is inside wait_for once this
    // lock is ours, and is woken by the notify; one that saw it needs none.
    if (sleeping_.load()) {
        { std::lock_guard lock(mutex_); }
        woken_.notify_all();
    }
}

namespace {
uint32_t steadyMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
}  // namespace

System::System() : clock_(steadyMilliseconds) {}

System::~System() = default;

bool System::load() {
    threadId_ = currentThreadId();
    return init();
}

void System::start() {
    while (!shutdown_.load()) {
        tick();
        if (shutdown_.load())
            break;
        SharedPtr<Yield> yield;
        {
            // Only the reference is taken under the lock; pausing with it held would keep
            // shutdown() from reaching wake() until the pause ran out.
            std::lock_guard lock(yieldMutex_);
            yield = yield_;
        }
        if (yield)
            yield->pause();
    }
}

void System::unload() {
    exit();
}

void System::shutdown() {
    // Set before yield_ is read, while attachYield() stores the yield before it tests the flag, so
    // a yield attached during a shutdown is woken by one side or the other.
    shutdown_ = true;
    SharedPtr<Yield> yield;
    {
        std::lock_guard lock(yieldMutex_);
        yield = yield_;
    }
    if (yield)
        yield->wake();
}

void System::attachYield(SharedPtr<Yield> yield) {
    std::lock_guard lock(yieldMutex_);
    yield_ = std::move(yield);
    if (yield_ && shutdown_.load())
        yield_->wake();
}

void System::tick() {
    uint32_t now = clock_();
    // Unsigned subtraction survives the counter's wrap: 10 after 4294967290 gives 16. The first
    // pass has no predecessor and reports 0.
    uint32_t elapsed = ticked_ ? now - lastTick_ : 0;
    lastTick_ = now;
    ticked_ = true;
    try {
        onTick(elapsed);
    } catch (const std::exception& e) {
        onException(e.what());
    } catch (...) {
        onException("unknown exception");
    }
}

void System::onException(const char* what) {
    Log::error("exception escaped a tick: %s", what);
    Log::whistle(false);
}

}  // namespace mox
