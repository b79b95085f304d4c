#pragma once
// The service lanes: the threads that run the requests. Each lane has its
// own thread, its own database session (its own connection, reconnect and
// retry) and its own reference caches and dispatcher; a lane takes from the
// receive queue the oldest request of the next connection in turn that no
// other lane is running, so one connection's requests run one at a time and
// in order while different connections run side by side. What commands of different
// connections must not do at once is kept apart by the serial locks
// (core/SerialLocks.h) and the list lock of the logged-in users.
//
// A login's password checks run on a pool of their own
// (core/PasswordCheckPool.h): the lane hands them off and takes the next
// request; the connection stays running, and once the checks are done the
// receive queue hands the login back to whichever lane is free, which
// finishes it.
//
// Thread contract: construct, Start, Stop and destroy on one thread (the
// service thread); States() and Stats() from any thread. Each lane's own
// objects live on, and are only touched by, its thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "core/CommandBinding.h"
#include "core/CommandContext.h"
#include "core/CommandStats.h"
#include "core/HandlerObjects.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/LogBudget.h"
#include "mox/ThreadAnnotations.h"
#include "net/QueueEntry.h"

namespace core {
class Dispatcher;
class PasswordCheckPool;
class LoggedInUsers;
}  // namespace core
namespace net {
class ReceiveQueue;
}  // namespace net

namespace host {

class ServiceLanes {
public:
    struct Options {
        int count = 1;  // Setting/ServiceLanes; below 1 taken as 1
        db::Ostrel_QueryFromDB::Options db;
        std::span<const core::CommandRow> table;
        core::ServerPaths paths;
        // The objects of the handler families the table names, shared by
        // the lanes; they must outlive them.
        const core::HandlerObjects* handlers = nullptr;
        // Setting/PasswordCheckThreads: threads that check passwords off the
        // lanes; 0 checks them on the lanes.
        int passwordCheckThreads = 0;
        // Between two database ticks of an idle lane.
        std::chrono::milliseconds tick{50};
    };
    // Lines a connection without a login may write per second; the rest are
    // counted and told once a second.
    static constexpr uint32_t kLogLinesPerSecondBeforeLogin = 10;
    using PushReply = std::function<void(net::ReplyEntry)>;

    // What the status page shows of one lane.
    struct LaneState {
        int32_t command = -1;   // running now; -1: idle
        int64_t runningMs = 0;  // how long it has been running
        bool databaseUp = false;
        uint64_t reconnects = 0;
        uint64_t failedOpens = 0;
    };

    ServiceLanes(Options options, net::ReceiveQueue& queue, PushReply pushReply,
                 core::LoggedInUsers& users);
    ~ServiceLanes();
    ServiceLanes(const ServiceLanes&) = delete;
    ServiceLanes& operator=(const ServiceLanes&) = delete;

    // Starts every lane; returns once each has made its session.
    void Start();
    // Each lane finishes the request it runs and ends; the requests still
    // queued stay unanswered. Of the logins handed off, those whose check
    // runs are finished (answered, their writes made), those waiting for
    // one stay unanswered.
    void Stop();

    int count() const { return static_cast<int>(lanes_.size()); }
    std::vector<LaneState> States() const;
    // What every lane has run, added up.
    core::CommandStats Stats() const;

private:
    struct Lane;
    void run(Lane& lane);
    // False when the request was handed off: it is not finished yet.
    bool runEntry(Lane& lane, core::Dispatcher& dispatcher,
                  mox::SharedPtr<protocol::CCmdKorvaneReply>& reply, net::ReceivedEntry& entry);
    // Runs the request's handler, or the rest of a request handed back;
    // false when it was handed off (again).
    bool dispatch(core::Dispatcher& dispatcher, net::ReceivedEntry& entry);

    const Options options_;
    net::ReceiveQueue& queue_;
    const PushReply pushReply_;
    core::LoggedInUsers& users_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    // None when passwords are checked on the lanes.
    std::unique_ptr<core::PasswordCheckPool> checks_;
    core::CacheLoads cacheLoads_;
    std::atomic<bool> stopping_{false};
    mox::LogBudget logBudget_{kLogLinesPerSecondBeforeLogin};

    mutable mox::Mutex lock_;
    std::condition_variable_any started_;
    int lanesStarted_ GUARDED_BY(lock_) = 0;
    // The dispatcher of each running lane, for its counts; null once ended.
    std::vector<core::Dispatcher*> dispatchers_ GUARDED_BY(lock_);
    // The counts of lanes that have ended.
    core::CommandStats ended_ GUARDED_BY(lock_);
};

}  // namespace host
