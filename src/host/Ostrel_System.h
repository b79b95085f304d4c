#pragma once
// The server's main system. Its loop on the service thread no longer runs
// requests: the service lanes do (host/ServiceLanes.h). The loop checks the
// daily stock snapshot, a job of its own with its own database session, and
// publishes the status page's facts.
//
// How the network attaches: startNetwork() is the one place. It creates the
// network system, starts the lanes on its receive queue (their replies go
// to its reply queue) and starts the network thread. A listening socket that
// fails to open does not fail init(): the service runs on without clients.
// exit() (a stop) first stops the network from accepting and reading, lets
// the lanes finish the commands they run and end, has their replies sent,
// then closes every connection; what was still queued goes unanswered.
//
// The settings are read once, before the system is made; this is the one
// place that turns them into the options of the network system, the
// database sessions, the handler families and the handlers' paths.
//
// Thread contract: constructed on any thread; init(), onTick() and exit() run
// on the service thread (the thread that calls run/load/start).

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "host/DailySnapshot.h"
#include "host/Settings.h"
#include "mox/ServiceSystem.h"
#include "mox/Thread.h"

namespace db {
class Ostrel_QueryFromDB;
}  // namespace db
namespace net {
class Ostrel_NetSystem;
}  // namespace net
namespace core {
class LoggedInUsers;
class ReferenceCaches;
class LoginThrottle;
}  // namespace core
namespace notify {
class MnsTextSender;
}  // namespace notify
namespace status {
class StatusServer;
}  // namespace status
namespace host {
class CommandHandlers;
class MnsShipmentTexts;

class ServiceLanes;

class Ostrel_System : public mox::ServiceSystem {
public:
    static constexpr uint32_t kYieldMilliseconds = 50;

    explicit Ostrel_System(ServerSettings settings,
                           DailySnapshot::LocalClock clock = DailySnapshot::SystemLocalTime);
    ~Ostrel_System() override;

    DailySnapshot& dailySnapshot() { return snapshot_; }
    // Null before init() and after exit().
    ServiceLanes* lanes() { return lanes_.get(); }

protected:
    bool init() override;
    void exit() override;
    void onTick(uint32_t elapsedMilliseconds) override;

private:
    bool startNetwork();
    // The status page, when Status/Port is not 0; a page that cannot listen
    // is logged and the service runs on without it.
    void startStatusPage();
    // At most once a second: the facts for the status page.
    void publishStatus(bool now);
    // The daily stock snapshot, read with the job's clock, under the
    // snapshot lock.
    void SaveRepertoryQuery();
    // Where shipment texts go: none while [Sms] is incomplete, so that
    // nothing is sent and the status page says "not configured".
    notify::MnsTextSender* shipmentTexts() const;

    const ServerSettings settings_;
    const core::ServerPaths paths_;
    DailySnapshot snapshot_;
    // Shared by every lane: the list of logged-in users (under its own
    // lock) and the serial locks.
    std::unique_ptr<core::LoggedInUsers> users_;
    core::SerialLocks serialLocks_;
    // The snapshot's own session and caches, on this thread.
    std::unique_ptr<core::ReferenceCaches> snapshotRefs_;
    std::unique_ptr<db::Ostrel_QueryFromDB> snapshotDb_;
    // Failed logins per address and account; outlives the lanes.
    std::unique_ptr<core::LoginThrottle> loginThrottle_;
    // How the database is reached, for the status page; read once at init.
    std::string databaseProvider_;
    // The shipment texts' own sender thread; outlives the lanes.
    std::unique_ptr<notify::MnsTextSender> texts_;
    // texts_ as the order handlers see it; none while [Sms] is incomplete.
    std::unique_ptr<host::MnsShipmentTexts> textsForOrders_;
    // The handler families the command table names; outlive the lanes.
    std::unique_ptr<host::CommandHandlers> handlers_;
    std::unique_ptr<ServiceLanes> lanes_;
    mox::SharedPtr<mox::Yield> yield_;
    mox::SharedPtr<net::Ostrel_NetSystem> net_;
    mox::SharedPtr<mox::Thread> networkThread_;
    // Stopped first: it reads the network system's and the text sender's
    // counters.
    std::unique_ptr<status::StatusServer> status_;
    int64_t startedAt_ = 0;
    std::chrono::steady_clock::time_point statusPublished_{};
    int64_t lastStockSnapshotAt_ = 0;
    bool lastStockSnapshotOk_ = false;
};

}  // namespace host
