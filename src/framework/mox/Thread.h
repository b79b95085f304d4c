#pragma once
// A thread of its own for one system: load() there, then the loop, then
// unload(). The thread is always joined, never detached.
//
// Thread contract: start(), stop() and the destructor are called by the owner
// on one thread (not on the thread this object runs).

#include <thread>

#include "mox/System.h"

namespace mox {

class Thread {
public:
    Thread() = default;
    ~Thread();  // stop()
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    static SharedPtr<Thread> createInstance() { return std::make_shared<Thread>(); }

    // Starts the thread and waits until the system's load() has returned.
    // True when it succeeded: the loop then runs until stop() or until the
    // system shuts itself down. False when load() failed or threw, or a system
    // is already running here; the thread has then ended and been joined.
    bool start(SharedPtr<System> system);
    // Shuts the system down and joins the thread (which calls unload() first).
    // Does nothing when not started. Safe to call again.
    void stop();
    // True from a successful start() until stop(), also when the system has
    // already ended its loop by itself.
    bool isRunning() const { return worker_.joinable(); }

private:
    SharedPtr<System> system_;
    std::thread worker_;
};

}  // namespace mox
