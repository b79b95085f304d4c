#pragma once
// The server's main system: the loop on the service thread that keeps the
// database session, runs the queued requests and takes the daily snapshot.
//
// How the network attaches: startNetwork() is the one place. It creates the
// network system, hands the request worker its queue (SetQueue with the
// network system's PopReceived, the dispatcher and the logout of a lost
// connection; the network system nudges this loop's pause whenever it
// queues into an empty receive queue) and starts the network thread. A
// listening socket that fails to open does not fail init(): the service runs
// on without clients. exit() stops the network thread before the database
// session goes, so no request is run after that.
//
// The settings are read once, before the system is made; this is the one
// place that turns them into the options of the network system, the database
// session and the handlers' paths.
//
// Thread contract: constructed on any thread; init(), onTick() and exit() run
// on the service thread (the thread that calls run/load/start).

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/CommandContext.h"
#include "host/RequestWorker.h"
#include "host/Settings.h"
#include "mox/ServiceSystem.h"
#include "mox/Thread.h"

class Ostrel_QueryFromDB;
class Ostrel_NetSystem;
class LoggedInUsers;
class Dispatcher;
namespace notify {
class MnsTextSender;
}
namespace core {
class ReferenceCaches;
class LoginThrottle;
}  // namespace core
namespace status {
class StatusServer;
}

class Ostrel_System : public mox::ServiceSystem {
public:
    static constexpr uint32_t kYieldMilliseconds = 50;

    explicit Ostrel_System(ServerSettings settings,
                           RequestWorker::LocalClock clock = RequestWorker::SystemLocalTime);
    ~Ostrel_System() override;

    RequestWorker& requestWorker() { return *worker_; }
    // Null before init() and after exit().
    Ostrel_QueryFromDB* database() { return database_.get(); }

protected:
    bool init() override;
    void exit() override;
    void onTick(uint32_t elapsedMilliseconds) override;

private:
    bool startNetwork();
    // The status page, when Status/Port is not 0; a page that cannot listen
    // is logged and the service runs on without it.
    void startStatusPage();
    // At most once a second: the service thread's facts for the status page.
    void publishStatus(bool now);
    // The daily stock snapshot, read with the worker's clock.
    void SaveRepertoryQuery();

    const ServerSettings settings_;
    const RequestWorker::LocalClock clock_;
    const ServerPaths paths_;
    std::unique_ptr<RequestWorker> worker_;
    // Service thread only: the network thread hands lost connections over
    // through the receive queue instead of logging their users out itself.
    std::unique_ptr<LoggedInUsers> users_;
    std::unique_ptr<core::ReferenceCaches> refs_;
    // Failed logins per address and account; outlives the dispatcher.
    std::unique_ptr<core::LoginThrottle> loginThrottle_;
    std::unique_ptr<Ostrel_QueryFromDB> database_;
    // The shipment texts' own sender thread; outlives the dispatcher.
    std::unique_ptr<notify::MnsTextSender> texts_;
    std::unique_ptr<Dispatcher> dispatcher_;
    mox::SharedPtr<mox::Yield> yield_;
    mox::SharedPtr<Ostrel_NetSystem> net_;
    mox::SharedPtr<mox::Thread> networkThread_;
    // Stopped first: it reads the network system's and the text sender's
    // counters.
    std::unique_ptr<status::StatusServer> status_;
    int64_t startedAt_ = 0;
    std::chrono::steady_clock::time_point statusPublished_{};
    int64_t lastStockSnapshotAt_ = 0;
    bool lastStockSnapshotOk_ = false;
};
