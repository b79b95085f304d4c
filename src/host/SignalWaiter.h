#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a shutdown of the service system.
// The signals are blocked in every thread and taken by one waiter thread with
// sigwait(), so the shutdown runs as ordinary code, not inside a handler.
//
// Thread contract: construct on the main thread before any other thread is
// started (threads inherit the blocked set); destroy on the same thread.

#include <thread>

namespace host {

class SignalWaiter {
public:
    SignalWaiter();
    ~SignalWaiter();  // ends and joins the waiter thread
    SignalWaiter(const SignalWaiter&) = delete;
    SignalWaiter& operator=(const SignalWaiter&) = delete;

private:
    std::thread waiter_;
};

}  // namespace host
