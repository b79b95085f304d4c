#include "host/StatusFeed.h"

#include <ctime>

#include "core/LoggedInUsers.h"
#include "host/ServiceLanes.h"
#include "mox/ServiceSystem.h"
#include "net/Ostrel_NetSystem.h"
#include "notify/MnsTextSender.h"

namespace host {

std::shared_ptr<const status::StatusSnapshot> MakeStatusSnapshot(const StatusSources& sources) {
    auto s = std::make_shared<status::StatusSnapshot>();
    s->takenAt = static_cast<int64_t>(std::time(nullptr));
    s->startedAt = sources.startedAt;
    s->version = mox::ServiceSystem::version();

    for (const core::LoggedInUser& user : sources.users.Copy()) {
        s->users.push_back({user.account, user.uid, user.authority, user.repertory,
                            user.peerAddress, user.loggedInAt, user.printLock, user.repertoryName});
    }

    s->bucketBounds.assign(core::kLatencyBucketBounds.begin(), core::kLatencyBucketBounds.end());
    if (sources.lanes) {
        const core::CommandStats stats = sources.lanes->Stats();
        const auto& commands = stats.commands();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const core::CommandCounts& c = commands[i];
            status::CommandLatency row;
            row.id = c.id;
            row.name = i < sources.table.size() ? sources.table[i].logText : "";
            row.requests = c.requests;
            row.replies = c.replies;
            row.buckets.assign(c.buckets.begin(), c.buckets.end());
            row.secondsSum = c.secondsSum;
            s->commands.push_back(std::move(row));
        }
        s->requestsRefused = stats.refused();
        s->requestsNotCommands = stats.notCommands();
    }

    // The database is up while every lane's session is.
    s->databaseDialect = sources.databaseDialect;
    s->databaseProvider =
        sources.databaseProvider.empty() ? sources.databaseDialect : sources.databaseProvider;
    if (sources.lanes) {
        s->databaseUp = true;
        for (const ServiceLanes::LaneState& lane : sources.lanes->States()) {
            s->databaseUp = s->databaseUp && lane.databaseUp;
            s->databaseReconnects += lane.reconnects;
            s->databaseFailedOpens += lane.failedOpens;
        }
    }

    s->lastStockSnapshotAt = sources.lastStockSnapshotAt;
    s->lastStockSnapshotOk = sources.lastStockSnapshotOk;
    return s;
}

status::LiveCounters ReadLiveCounters(const net::Ostrel_NetSystem* net,
                                      const notify::MnsTextSender* texts,
                                      const ServiceLanes* lanes) {
    status::LiveCounters live;
    if (lanes) {
        for (const ServiceLanes::LaneState& lane : lanes->States())
            live.lanes.push_back({lane.command, lane.runningMs});
    }
    if (net) {
        const net::NetStats& n = net->stats();
        constexpr auto relaxed = std::memory_order_relaxed;
        live.connectionsAccepted = n.accepted.load(relaxed);
        live.connectionsLost = n.lost.load(relaxed);
        live.connectionsOpen = n.open.load(relaxed);
        live.requestsDropped = n.requestsDropped.load(relaxed);
        live.repliesDropped = n.repliesDropped.load(relaxed);
        live.replyQueueDepth = n.replyQueueDepth.load(relaxed);
        live.receiveQueueDepth = net->receiveCount();
        live.receiveQueueBound = net->receiveBound();
    }
    if (texts) {
        live.textsConfigured = true;
        live.textsSent = texts->Sent();
        live.textsFailed = texts->Failed();
        live.textsDropped = texts->Dropped();
        live.textsQueued = texts->Queued();
    }
    return live;
}

}  // namespace host
