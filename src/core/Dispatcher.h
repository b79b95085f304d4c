#pragma once
// Runs one request from the receive queue: admission, the handler of its
// command, and the reply for the connection it came from.
//
// Thread contract: DispatchCommand runs on the service thread only, one
// request at a time. pushReply is called on that thread and must be safe to
// call from it (the reply queue locks).

#include <cstdint>
#include <functional>
#include <span>

#include "core/CommandBinding.h"
#include "core/CommandContext.h"
#include "core/CommandStats.h"
#include "mox/LogThrottle.h"
#include "net/ClientConnection.h"
#include "net/QueueEntry.h"
#include "protocol/Command.h"

class Ostrel_QueryFromDB;
class LoggedInUsers;

namespace core {

// The row of id in a table sorted by id; nullptr for an id that is not a
// command.
const CommandRow* FindCommandRow(std::span<const CommandRow> table, int32_t id);

}  // namespace core

class Dispatcher {
public:
    using PushReply = std::function<void(ReplyEntry)>;

    // table: the commands, sorted by id; it must outlive the dispatcher, and
    // so must texts, where the shipment texts go (none: they are not sent).
    Dispatcher(std::span<const core::CommandRow> table, Ostrel_QueryFromDB& db,
               LoggedInUsers& users, core::ReferenceCaches& refs, ServerPaths paths,
               PushReply pushReply, ShipmentTextSender* texts = nullptr);

    // The stock corrections of the settings, for every command after this.
    void SetStockCorrections(StockCorrections corrections) {
        stockCorrections_ = std::move(corrections);
    }
    // The count of failed logins the login consults; it must outlive the
    // dispatcher. None: logins are not limited.
    void SetLoginThrottle(core::LoginThrottle* throttle) { loginThrottle_ = throttle; }

    // Orders an import stores per transaction, for every command after this.
    void SetImportBatchRows(std::size_t rows) { importBatchRows_ = rows; }

    // An exception that escapes a handler leaves this call without a reply
    // and without the end warning; the service loop catches it.
    void DispatchCommand(const mox::SharedPtr<CCmdKorvaneRequest>& request,
                         const ConnectionPtr& connection);

    // Service thread, once a tick: tells the counts of refused requests
    // whose lines were held back and that no later line has told.
    void ReportHeldBack();

    // Service thread: what has been run so far, per command.
    const core::CommandStats& stats() const { return stats_; }

private:
    std::span<const core::CommandRow> table_;
    Ostrel_QueryFromDB& db_;
    LoggedInUsers& users_;
    core::ReferenceCaches& refs_;
    const ServerPaths paths_;
    StockCorrections stockCorrections_;
    std::size_t importBatchRows_ = 1000;
    PushReply pushReply_;
    ShipmentTextSender* texts_;
    core::LoginThrottle* loginThrottle_ = nullptr;
    mox::LogThrottle refusedBeforeLogin_;
    core::CommandStats stats_;
};
