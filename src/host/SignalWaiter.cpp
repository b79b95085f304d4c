#include "host/SignalWaiter.h"

#include <pthread.h>
#include <signal.h>

#include "mox/Log.h"
#include "mox/ServiceSystem.h"

namespace host {

namespace {

// SIGUSR1 is the waiter's own: the destructor sends it to end the thread.
sigset_t waitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

SignalWaiter::SignalWaiter() {
    sigset_t set = waitedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A client that vanishes mid-write must not end the process.
    signal(SIGPIPE, SIG_IGN);
    waiter_ = std::thread([set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0)
                continue;
            if (sig == SIGUSR1)
                return;
            mox::Log::warning("signal %d: shutting down", sig);
            mox::ServiceSystem::shutdownSystem();
        }
    });
}

SignalWaiter::~SignalWaiter() {
    pthread_kill(waiter_.native_handle(), SIGUSR1);
    waiter_.join();
}

}  // namespace host
