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

namespace core {
class LoggedInUsers;
}  // namespace core
namespace net {
class Ostrel_NetSystem;
}  // namespace net
namespace notify {
class MnsTextSender;
}  // namespace notify

namespace host {

class ServiceLanes;

struct StatusSources {
    core::LoggedInUsers& users;
    const ServiceLanes* lanes;                // none: no commands counted
    std::span<const core::CommandRow> table;  // the dispatchers', for the names
    std::string databaseDialect;
    std::string databaseProvider;  // how it is reached; empty: the dialect
    int64_t startedAt = 0;
    int64_t lastStockSnapshotAt = 0;
    bool lastStockSnapshotOk = false;
};

// Service thread.
std::shared_ptr<const status::StatusSnapshot> MakeStatusSnapshot(const StatusSources& sources);
// Any thread; any part may be missing. No sender: the texts are off
// ([Sms] incomplete).
status::LiveCounters ReadLiveCounters(const net::Ostrel_NetSystem* net,
                                      const notify::MnsTextSender* texts,
                                      const ServiceLanes* lanes = nullptr);

}  // namespace host
