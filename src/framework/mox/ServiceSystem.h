#pragma once
// The process's one service system: the system the process entry runs on its
// main thread, either in the console or under the service manager. Holds the
// process-wide name, version text, arguments and launch state.
//
// Thread contract: run() is called once, on the thread that becomes the
// service thread. shutdownSystem(), runningSystem(), launchState() and the
// getters are safe from any thread. The setters are called by the process
// entry before run().

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mox/System.h"

namespace mox {

class ServiceSystem : public System {
public:
    enum LaunchState : int {
        kNotLaunched = 0,
        kLoaded = 1,     // loaded; the loop is about to start
        kUnloading = 2,  // the loop returned; being unloaded
        kUnloaded = 3,   // unloaded, or loading failed
        kFinished = 4,   // run() is returning
    };

    using Factory = std::function<SharedPtr<ServiceSystem>()>;

    // Creates the system with factory, makes it the running system, load(),
    // start(), unload(), and walks the launch states on the way. Only the
    // first call in a process does this; later calls return false at once.
    // A factory that returns null or throws ends the run in state 4.
    static bool run(const Factory& factory);

    // Shuts the running system down. When none is running yet, the request is
    // kept and the next system to run stops as soon as it has loaded.
    static void shutdownSystem();
    static SharedPtr<ServiceSystem> runningSystem();
    static int launchState() { return launchFlag_.load(); }

    static void setSystemName(const std::string& name);
    static std::string systemName();
    static void setVersion(const std::string& version);
    static std::string version();
    static void setArguments(int argc, char** argv);
    static std::vector<std::string> arguments();

private:
    static std::mutex mutex_;  // guards the fields below and the running system
    static SharedPtr<ServiceSystem> hSystem_;
    static bool shutdownPending_;
    static std::string systemName_;
    static std::string version_;
    static std::vector<std::string> argv_;
    static std::atomic<int> launchFlag_;
    static std::atomic<int> serviceStart_;
};

}  // namespace mox
