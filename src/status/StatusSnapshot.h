#pragma once
// The facts the status page shows, as plain values. The service thread makes
// a snapshot at most once a second and publishes it whole; the counters that
// the network thread and the text sender keep are read at the moment of each
// page (LiveCounters). Nothing here points into the running server.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace status {

struct UserRow {
    std::string account;
    int32_t uid = 0;
    int32_t authority = 0;
    int32_t repertory = 0;    // warehouse id
    std::string peerAddress;  // address and port of the client
    int64_t loggedInAt = 0;   // seconds since the epoch
    std::string printLock;    // send number held for printing; empty: none
    // The warehouse's name in the table; empty when the table has no such id.
    std::string repertoryName;
};

struct CommandLatency {
    int32_t id = 0;
    std::string name;  // the command's log text
    uint64_t requests = 0;
    uint64_t replies = 0;
    // Runs per bucket, not cumulative; one more than bucketBounds, the last
    // without an upper bound.
    std::vector<uint64_t> buckets;
    double secondsSum = 0;
};

struct StatusSnapshot {
    int64_t takenAt = 0;    // seconds since the epoch
    int64_t startedAt = 0;  // of the process
    std::string version;

    std::vector<UserRow> users;

    std::vector<double> bucketBounds;      // seconds, ascending
    std::vector<CommandLatency> commands;  // by id
    uint64_t requestsRefused = 0;          // a command sent before a login
    uint64_t requestsNotCommands = 0;      // ids that are not commands

    bool databaseUp = false;
    std::string databaseProvider;  // how it is reached: "ODBC: PostgreSQL Unicode"
    std::string databaseDialect;   // the SQL dialect of the connection
    uint64_t databaseReconnects = 0;
    uint64_t databaseFailedOpens = 0;

    int64_t lastStockSnapshotAt = 0;  // 0: none since start
    bool lastStockSnapshotOk = false;
};

// Users holding a print lock; each holds one send number at most.
inline std::size_t PrintLocksHeld(const StatusSnapshot& snapshot) {
    std::size_t held = 0;
    for (const UserRow& user : snapshot.users) held += user.printLock.empty() ? 0 : 1;
    return held;
}

// What one service lane does at the moment of the page.
struct LaneRow {
    int32_t command = -1;   // the command it runs; -1: idle
    int64_t runningMs = 0;  // for how long
};

// Read at every scrape; every source is an atomic or a short lock.
struct LiveCounters {
    std::vector<LaneRow> lanes;  // in lane order
    uint64_t connectionsAccepted = 0;
    uint64_t connectionsLost = 0;
    uint64_t connectionsOpen = 0;
    uint64_t requestsDropped = 0;  // at the receive bound
    uint64_t repliesDropped = 0;   // for connections closed meanwhile
    uint64_t receiveQueueDepth = 0;
    int64_t receiveQueueBound = 0;
    uint64_t replyQueueDepth = 0;
    uint64_t textsSent = 0;
    uint64_t textsFailed = 0;
    uint64_t textsDropped = 0;
    uint64_t textsQueued = 0;
    bool textsConfigured = false;  // [Sms] complete: texts are sent
};

}  // namespace status
