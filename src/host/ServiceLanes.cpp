#include "host/ServiceLanes.h"

#include <algorithm>
#include <condition_variable>
#include <exception>

#include "core/Dispatcher.h"
#include "core/LoggedInUsers.h"
#include "core/PasswordCheckPool.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Utility.h"
#include "net/Ostrel_NetSystem.h"
#include "net/ReceiveQueue.h"

namespace host {

namespace {

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// What other threads may read of a lane: atomics, written by the lane.
struct ServiceLanes::Lane {
    int index = 0;
    std::thread thread;
    std::atomic<int32_t> command{-1};
    std::atomic<int64_t> startedAt{0};  // steady nanoseconds of the command's start
    std::atomic<bool> databaseUp{false};
    std::atomic<uint64_t> reconnects{0};
    std::atomic<uint64_t> failedOpens{0};
};

ServiceLanes::ServiceLanes(Options options, net::ReceiveQueue& queue, PushReply pushReply,
                           core::LoggedInUsers& users)
    : options_(std::move(options)),
      queue_(queue),
      pushReply_(std::move(pushReply)),
      users_(users),
      ended_(options_.table) {
    const int count = std::max(options_.count, 1);
    for (int i = 0; i < count; ++i) {
        lanes_.push_back(std::make_unique<Lane>());
        lanes_.back()->index = i;
    }
    if (options_.passwordCheckThreads > 0)
        checks_ = std::make_unique<core::PasswordCheckPool>(options_.passwordCheckThreads);
    mox::MutexLock lock(lock_);
    dispatchers_.assign(lanes_.size(), nullptr);
}

ServiceLanes::~ServiceLanes() {
    Stop();
}

void ServiceLanes::Start() {
    for (auto& lane : lanes_) lane->thread = std::thread([this, &lane = *lane] { run(lane); });
    // The count is tested under the same lock a lane raises it under, so a lane that was ready
    // before this wait is still counted.
    mox::MutexLock lock(lock_);
    while (lanesStarted_ < count()) started_.wait(lock_);
}

void ServiceLanes::Stop() {
    // No new request is taken; the lanes go on taking the logins that the
    // checks still running hand back, until every check has ended.
    queue_.Stop();
    const std::size_t dropped = checks_ ? checks_->Stop() : 0;
    if (dropped > 0)
        mox::Log::warning("stopped: %zu logins waiting for their password check dropped unanswered",
                          dropped);
    stopping_.store(true);
    queue_.Stop();
    for (auto& lane : lanes_)
        if (lane->thread.joinable())
            lane->thread.join();
}

void ServiceLanes::run(Lane& lane) {
    db::Ostrel_QueryFromDB::Options dbOptions = options_.db;
    // One session says that the server has started, not one per lane.
    dbOptions.announceStartup = dbOptions.announceStartup && lane.index == 0;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), dbOptions);
    core::ReferenceCaches refs(&cacheLoads_);
    // The dispatcher hands the reply here; the lane sends it with the
    // request's end in one entry.
    mox::SharedPtr<protocol::CCmdKorvaneReply> reply;
    core::Dispatcher dispatcher(
        options_.table, db, users_, refs, options_.paths,
        [&reply](net::ReplyEntry entry) { reply = std::move(entry.envelope); }, options_.handlers);
    dispatcher.SetLogBudget(&logBudget_);
    if (checks_)
        dispatcher.EnableHandOff();
    {
        mox::MutexLock lock(lock_);
        dispatchers_[static_cast<std::size_t>(lane.index)] = &dispatcher;
        ++lanesStarted_;
    }
    started_.notify_all();

    auto lastTick = std::chrono::steady_clock::now() - options_.tick;
    while (!stopping_.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTick >= options_.tick) {
            db.tick();
            dispatcher.ReportHeldBack();
            lane.databaseUp.store(db.knownOpen(), std::memory_order_relaxed);
            lane.reconnects.store(db.stats().reconnects, std::memory_order_relaxed);
            lane.failedOpens.store(db.stats().failedOpens, std::memory_order_relaxed);
            lastTick = now;
        }
        net::ReceivedEntry entry = queue_.Pop(options_.tick);
        if (entry && runEntry(lane, dispatcher, reply, entry))
            queue_.Done(entry.connection);
    }
    // The logins handed back after the last check ended: they were begun.
    while (net::ReceivedEntry entry = queue_.Pop(std::chrono::milliseconds(0)))
        if (runEntry(lane, dispatcher, reply, entry))
            queue_.Done(entry.connection);

    mox::MutexLock lock(lock_);
    ended_.Add(dispatcher.stats());
    dispatchers_[static_cast<std::size_t>(lane.index)] = nullptr;
}

bool ServiceLanes::dispatch(core::Dispatcher& dispatcher, net::ReceivedEntry& entry) {
    std::shared_ptr<core::Dispatcher::HandedOff> rest;
    if (entry.rest) {
        // Only this class hands requests back, and only the dispatcher's.
        rest = std::static_pointer_cast<core::Dispatcher::HandedOff>(std::move(entry.rest));
    } else {
        rest = dispatcher.DispatchCommand(entry.envelope, entry.connection);
        if (!rest)
            return true;
        net::ReceivedEntry later = entry;
        later.rest = rest;
        const auto taken = checks_->Submit([this, later] {
            // A login whose connection closed is not recorded nor answered:
            // it costs no check, so closed ones cannot keep open ones waiting.
            // Handed back whatever happens: a connection that never got it
            // back would wait for ever. Not run, the login is refused
            // unchecked.
            try {
                if (later.connection->isOpen())
                    std::static_pointer_cast<core::Dispatcher::HandedOff>(later.rest)->work->Run();
            } catch (const std::exception& e) {
                mox::Log::error("password check ended early: %s", e.what());
                mox::Log::whistle(false);
            }
            queue_.Resume(later);
        });
        if (taken == core::PasswordCheckPool::Taken::Yes)
            return false;
        // A stop is finishing what runs, and this runs: it is checked here.
        // A full queue: it is finished unchecked.
        if (taken == core::PasswordCheckPool::Taken::Stopped)
            rest->work->Run();
    }
    dispatcher.Resume(*rest, entry.envelope, entry.connection);
    return true;
}

bool ServiceLanes::runEntry(Lane& lane, core::Dispatcher& dispatcher,
                            mox::SharedPtr<protocol::CCmdKorvaneReply>& reply,
                            net::ReceivedEntry& entry) {
    if (entry.connectionLost) {
        // Behind every request the connection sent: none of them runs after.
        users_.LogoutConnection(entry.connection->connectionNumber());
        return true;
    }
    const int32_t id = entry.envelope->commandId;
    lane.startedAt.store(steadyNanoseconds(), std::memory_order_relaxed);
    lane.command.store(id, std::memory_order_relaxed);
    reply.reset();
    try {
        if (!dispatch(dispatcher, entry)) {
            lane.command.store(-1, std::memory_order_relaxed);
            return false;
        }
    } catch (const std::exception& e) {
        // The request ends without a reply; the lane goes on.
        mox::Log::error("command %d ended without a reply: %s", id, e.what());
        mox::Log::whistle(false);
        reply.reset();
    }
    // One entry: the reply, if any, and the end of the request, which lets
    // the connection read on.
    net::ReplyEntry done;
    done.connection = entry.connection;
    done.envelope = std::move(reply);
    done.requestFinished = true;
    done.requestBytes = net::Ostrel_NetSystem::RequestBytes(*entry.envelope);
    pushReply_(std::move(done));
    lane.command.store(-1, std::memory_order_relaxed);
    return true;
}

std::vector<ServiceLanes::LaneState> ServiceLanes::States() const {
    std::vector<LaneState> states;
    const int64_t now = steadyNanoseconds();
    for (const auto& lane : lanes_) {
        LaneState state;
        state.command = lane->command.load(std::memory_order_relaxed);
        // A lane may start a command after now was read, which would make the difference negative;
        // it is then shown as 0. Otherwise nanoseconds are cut to whole milliseconds: 2,500,000
        // gives 2.
        if (state.command >= 0)
            state.runningMs = std::max<int64_t>(
                0, (now - lane->startedAt.load(std::memory_order_relaxed)) / 1'000'000);
        state.databaseUp = lane->databaseUp.load(std::memory_order_relaxed);
        state.reconnects = lane->reconnects.load(std::memory_order_relaxed);
        state.failedOpens = lane->failedOpens.load(std::memory_order_relaxed);
        states.push_back(state);
    }
    return states;
}

core::CommandStats ServiceLanes::Stats() const {
    mox::MutexLock lock(lock_);
    core::CommandStats sum = ended_;
    for (const core::Dispatcher* dispatcher : dispatchers_)
        if (dispatcher)
            sum.Add(dispatcher->stats());
    return sum;
}

}  // namespace host
