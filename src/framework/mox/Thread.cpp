/*
 * Runs a system's load, loop and unload on a worker thread and reports the load result to the
 * waiting starter through a promise.
 */
#include "mox/Thread.h"

#include <future>

#include "mox/Log.h"

namespace mox {

Thread::~Thread() {
    stop();
}

bool Thread::start(SharedPtr<System> system) {
    if (!system || worker_.joinable())
        return false;
    std::promise<bool> loaded;
    auto result = loaded.get_future();
    worker_ = std::thread([system, loaded = std::move(loaded)]() mutable {
        bool ok = false;
        try {
            ok = system->load();
        } catch (const std::exception& e) {
            Log::error("system failed to load: %s", e.what());
            Log::whistle(false);
        }
        // start() blocks on this value, so it is set after a failed load() too, before the thread
        // leaves.
        loaded.set_value(ok);
        if (!ok)
            return;
        system->start();
        try {
            system->unload();
        } catch (const std::exception& e) {
            Log::error("system failed to unload: %s", e.what());
            Log::whistle(false);
        }
    });
    if (!result.get()) {
        worker_.join();
        return false;
    }
    system_ = std::move(system);
    return true;
}

void Thread::stop() {
    if (!worker_.joinable())
        return;
    if (system_)
        system_->shutdown();
    // Needed even when the system ended its own loop: worker_ stays joinable, and destroying a
    // joinable std::thread terminates the process.
    worker_.join();
    system_.reset();
}

}  // namespace mox
