#pragma once
// Runs one request from the receive queue: admission, the handler of its
// command, and the reply for the connection it came from.
//
// Thread contract: each service lane has a dispatcher of its own (over the
// lane's database session and reference caches); DispatchCommand runs on
// that lane only, one request at a time. stats() may be read from any
// thread. pushReply is called on the lane. A request whose handler handed
// work off the lanes is finished by Resume, on whichever lane takes it back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/CommandBinding.h"
#include "core/CommandContext.h"
#include "core/CommandStats.h"
#include "core/HandlerObjects.h"
#include "mox/LogBudget.h"
#include "mox/LogThrottle.h"
#include "net/ClientConnection.h"
#include "net/QueueEntry.h"
#include "protocol/Command.h"

namespace db {
class Ostrel_QueryFromDB;
}  // namespace db

namespace core {

class LoggedInUsers;

// The row of id in a table sorted by id; nullptr for an id that is not a
// command.
const CommandRow* FindCommandRow(std::span<const CommandRow> table, int32_t id);

class Dispatcher {
public:
    using PushReply = std::function<void(net::ReplyEntry)>;

    // table: the commands, sorted by id; it must outlive the dispatcher, and
    // so must objects, where the rows with a member handler find its object
    // (none: every handler of the table is a free function). Throws
    // std::invalid_argument when a row names a family objects lacks.
    Dispatcher(std::span<const core::CommandRow> table, db::Ostrel_QueryFromDB& db,
               LoggedInUsers& users, core::ReferenceCaches& refs, ServerPaths paths,
               PushReply pushReply, const core::HandlerObjects* objects = nullptr);

    // Every line of a command of a connection without a login goes under
    // this budget (shared by the lanes); none: no budget.
    void SetLogBudget(mox::LogBudget* budget) { logBudget_ = budget; }

    // Handlers may hand work off the lanes (core/OffLaneWork.h) from now on;
    // whoever runs the dispatcher then runs that work and calls Resume.
    void EnableHandOff() { handOff_ = true; }

    // The rest of a request whose handler handed work off the lanes.
    struct HandedOff : net::RequestRest {
        const core::CommandRow* row = nullptr;
        std::chrono::steady_clock::time_point started;
        std::unique_ptr<core::OffLaneWork> work;
    };

    // An exception that escapes a handler leaves this call without a reply
    // and without the end warning; the service loop catches it. Null when
    // the request is finished; otherwise its rest, for Resume once the
    // work has run (or was not taken).
    std::shared_ptr<HandedOff> DispatchCommand(
        const mox::SharedPtr<protocol::CCmdKorvaneRequest>& request,
        const net::ConnectionPtr& connection);
    // Finishes a request that DispatchCommand (of any lane) handed off: its
    // reply, the login it records, the end warning. Exceptions as there.
    void Resume(HandedOff& rest, const mox::SharedPtr<protocol::CCmdKorvaneRequest>& request,
                const net::ConnectionPtr& connection);

    // The lane, now and then: tells the counts of refused requests whose
    // lines were held back and that no later line has told.
    void ReportHeldBack();

    // Any thread: a copy of what has been run so far, per command.
    core::CommandStats stats() const EXCLUDES(statsLock_);

private:
    CommandContext contextFor(const net::ConnectionPtr& connection);
    // After the handler: the login, the reply and the counts.
    void finishCall(const core::CommandRow& row, core::CommandCall& call,
                    const net::ConnectionPtr& connection,
                    std::chrono::steady_clock::time_point started, mox::LogBudget::Scope& budget);

    std::span<const core::CommandRow> table_;
    db::Ostrel_QueryFromDB& db_;
    LoggedInUsers& users_;
    core::ReferenceCaches& refs_;
    const ServerPaths paths_;
    PushReply pushReply_;
    const core::HandlerObjects* objects_;
    mox::LogBudget* logBudget_ = nullptr;
    bool handOff_ = false;
    mox::LogThrottle refusedBeforeLogin_;
    mutable mox::Mutex statsLock_;
    core::CommandStats stats_ GUARDED_BY(statsLock_);
};

}  // namespace core
