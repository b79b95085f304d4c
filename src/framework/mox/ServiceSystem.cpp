/*
 * Takes one service system through its whole life on the calling thread and publishes it so that
 * other threads can find and stop it. run() creates the object, puts it in hSystem_, loads, loops
 * and unloads it, then withdraws it. mutex_ guards that reference together with the pending stop
 * and the process texts, while the two atomics are used without it.
 */
#include "mox/ServiceSystem.h"

#include "mox/Log.h"

namespace mox {

std::mutex ServiceSystem::mutex_;
SharedPtr<ServiceSystem> ServiceSystem::hSystem_;
bool ServiceSystem::shutdownPending_ = false;
std::string ServiceSystem::systemName_;
std::string ServiceSystem::version_;
std::vector<std::string> ServiceSystem::argv_;
std::atomic<int> ServiceSystem::launchFlag_{ServiceSystem::kNotLaunched};
std::atomic<int> ServiceSystem::serviceStart_{0};

bool ServiceSystem::run(const Factory& factory) {
    int expected = 0;
    // Nothing sets this back to 0, so a run whose factory or load fails uses up the one start too.
    if (!serviceStart_.compare_exchange_strong(expected, 1))
        return false;

    SharedPtr<ServiceSystem> system;
    try {
        system = factory();
    } catch (const std::exception& e) {
        Log::error("cannot create the service system: %s", e.what());
        Log::whistle(false);
    }
    if (!system) {
        launchFlag_ = kFinished;
        return true;
    }
    {
        // Publishing and testing the flag under one lock leaves no gap: a concurrent
        // shutdownSystem() either set the flag before this point or finds hSystem_ after it.
        std::lock_guard lock(mutex_);
        hSystem_ = system;
        // A stop that came before the system existed still counts.
        if (shutdownPending_)
            system->shutdown();
    }

    bool loaded = false;
    try {
        loaded = system->load();
    } catch (const std::exception& e) {
        Log::error("service system failed to load: %s", e.what());
        Log::whistle(false);
    }
    if (loaded) {
        launchFlag_ = kLoaded;
        system->start();
        launchFlag_ = kUnloading;
        try {
            system->unload();
        } catch (const std::exception& e) {
            Log::error("service system failed to unload: %s", e.what());
            Log::whistle(false);
        }
    }
    // Also reached when load() threw or returned false: unload() is then skipped and the state
    // goes from 0 straight to 3.
    launchFlag_ = kUnloaded;
    {
        std::lock_guard lock(mutex_);
        hSystem_.reset();
    }
    launchFlag_ = kFinished;
    return true;
}

void ServiceSystem::shutdownSystem() {
    // shutdown() runs with mutex_ held, so a Yield::wake() override it reaches must not call back
    // into a function here that locks mutex_.
    std::lock_guard lock(mutex_);
    shutdownPending_ = true;
    if (hSystem_)
        hSystem_->shutdown();
}

SharedPtr<ServiceSystem> ServiceSystem::runningSystem() {
    std::lock_guard lock(mutex_);
    return hSystem_;
}

void ServiceSystem::setSystemName(const std::string& name) {
    std::lock_guard lock(mutex_);
    systemName_ = name;
}

std::string ServiceSystem::systemName() {
    std::lock_guard lock(mutex_);
    return systemName_;
}

void ServiceSystem::setVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

std::string ServiceSystem::version() {
    std::lock_guard lock(mutex_);
    return version_;
}

void ServiceSystem::setArguments(int argc, char** argv) {
    std::lock_guard lock(mutex_);
    argv_.assign(argv, argv + argc);
}

std::vector<std::string> ServiceSystem::arguments() {
    std::lock_guard lock(mutex_);
    return argv_;
}

}  // namespace mox
