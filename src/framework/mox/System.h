#pragma once
// A system is a tick loop that runs on one thread: load() calls init(),
// start() calls onTick() pass after pass until shutdown(), unload() calls
// exit(). Between two passes the attached Yield pauses the loop.
//
// Thread contract: load(), start() and unload() are called on one thread, the
// system's own thread (threadId() reports it once load() has begun); init(),
// onTick(), exit() and onException() run there too. shutdown() and
// isShuttingDown() are safe to call from any thread, also before load().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "mox/SharedPtr.h"
#include "mox/Utility.h"

namespace mox {

// The pause between two passes of a system's loop. The default sleeps for the
// given milliseconds and wakes early when its system shuts down or when work
// arrives for it. A system that needs to do its own waiting (an event loop,
// say) derives from it and overrides pause() and wake().
//
// While work keeps arriving (the last pause was ended by a nudge), a pause
// first watches for the next nudge for a short while before it goes to
// sleep: waking a sleeping thread costs more than the work of a command, and
// a stream of requests would otherwise pay it for every one of them. An idle
// system sleeps at once.
//
// Thread contract: pause() runs on the system's thread; wake() and nudge()
// may be called from any thread.
class Yield {
public:
    // How long a pause watches for the next nudge before it sleeps.
    static constexpr std::chrono::microseconds kSpin{100};

    explicit Yield(uint32_t milliseconds) : milliseconds_(milliseconds) {}
    virtual ~Yield() = default;
    static SharedPtr<Yield> createInstance(uint32_t milliseconds) {
        return std::make_shared<Yield>(milliseconds);
    }

    uint32_t milliseconds() const { return milliseconds_; }
    virtual void pause();
    // Ends the current pause, and every later one, at once.
    virtual void wake();
    // Ends the current pause, or the next one when none is under way: work
    // has arrived and the next pass should come now. Later pauses last their
    // full time again.
    void nudge();

private:
    bool takeNudge() { return nudged_.load() && nudged_.exchange(false); }

    uint32_t milliseconds_;
    std::mutex mutex_;
    std::condition_variable woken_;
    std::atomic<bool> awake_{false};
    std::atomic<bool> nudged_{false};
    // Set while pause() sleeps, so that a nudge without a sleeper costs no
    // system call.
    std::atomic<bool> sleeping_{false};
    bool streaming_ = false;  // pause() only: the last pause ended by a nudge
};

class System {
public:
    // Millisecond counter the loop measures elapsed time with; unsigned 32-bit,
    // differences taken with wrap-around.
    using Clock = std::function<uint32_t()>;

    System();
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Records the calling thread as the system's thread and calls init().
    // Returns init()'s result.
    bool load();
    // The loop: while no shutdown is asked for, tick() then the yield's pause.
    // Returns when shutdown() has been called (at once when it already was).
    void start();
    // Calls exit(). Call once after start() returned, or after a load() that
    // succeeded but was never started.
    void unload();

    // Asks the loop to end after the current pass. Any thread.
    void shutdown();
    bool isShuttingDown() const { return shutdown_.load(); }

    // The pause between passes; without one the loop does not pause.
    void attachYield(SharedPtr<Yield> yield);
    // mox::currentThreadId() of the system's thread; 0 before load().
    uint32_t threadId() const { return threadId_.load(); }
    // Stops the process when called on another thread than the system's
    // (once load() has begun; before that every thread is accepted).
    void assertInSystemThread(const char* what) const { checkThread(threadId(), what); }
    // The clock behind the elapsed milliseconds handed to onTick (tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // One pass: onTick(milliseconds since the previous pass). An exception
    // that escapes onTick is handed to onException and the loop goes on.
    void tick();

protected:
    virtual bool init() { return true; }
    virtual void exit() {}
    virtual void onTick(uint32_t elapsedMilliseconds) { (void)elapsedMilliseconds; }
    // Logs the exception as an error followed by whistle(false).
    virtual void onException(const char* what);

private:
    std::atomic<bool> shutdown_{false};
    std::atomic<uint32_t> threadId_{0};
    std::mutex yieldMutex_;
    SharedPtr<Yield> yield_;  // protected by yieldMutex_
    Clock clock_;
    uint32_t lastTick_ = 0;
    bool ticked_ = false;
};

}  // namespace mox
