#pragma once
// What the host hands the status page: a snapshot of the service thread's
// facts (logged-in users and their print locks, the commands run, the
// database, the last stock snapshot), and the live counters of the network
// thread and the text sender.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/CommandBinding.h"
#include "status/StatusSnapshot.h"

class Dispatcher;
namespace core {
class ReferenceCaches;
}
class LoggedInUsers;
class Ostrel_NetSystem;
class Ostrel_QueryFromDB;
namespace notify {
class MnsTextSender;
}

struct StatusSources {
    LoggedInUsers& users;
    const Dispatcher* dispatcher;             // none: no commands counted
    std::span<const core::CommandRow> table;  // the dispatcher's, for the names
    Ostrel_QueryFromDB& db;
    int64_t startedAt = 0;
    int64_t lastStockSnapshotAt = 0;
    bool lastStockSnapshotOk = false;
    // For the warehouses' names, as last loaded (a login loads them).
    const core::ReferenceCaches* refs = nullptr;
};

// Service thread.
std::shared_ptr<const status::StatusSnapshot> MakeStatusSnapshot(const StatusSources& sources);
// Any thread; either part may be missing. No sender: the texts are off
// ([Sms] incomplete).
status::LiveCounters ReadLiveCounters(const Ostrel_NetSystem* net,
                                      const notify::MnsTextSender* texts);
