#pragma once
// What the dispatcher counts per command: requests run, replies queued and
// how long each run took, in a fixed histogram. Each lane's dispatcher keeps
// its own under its own lock; the status page adds up copies of them, so
// the counters need no atomics and cost the dispatcher two clock reads, an
// uncontended lock and a few additions per request.
//
// Thread contract: one thread at a time (the owner's lock).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace core {

struct CommandRow;

// Upper bounds of the latency buckets in seconds; a last bucket without a
// bound takes the rest.
inline constexpr std::array<double, 14> kLatencyBucketBounds = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 5.0};

struct CommandCounts {
    int32_t id = 0;
    uint64_t requests = 0;  // admitted and run
    uint64_t replies = 0;   // replies queued for the client
    // Runs per bucket, not cumulative; the last one has no upper bound.
    std::array<uint64_t, kLatencyBucketBounds.size() + 1> buckets{};
    double secondsSum = 0;
};

class CommandStats {
public:
    // One entry per row of table, in its order.
    explicit CommandStats(std::span<const CommandRow> table);

    // index: the row's position in the table.
    void RecordRun(std::size_t index, double seconds, bool replied);
    // A request whose id is not a command, or that was refused before a login.
    void RecordNotCommand() { ++notCommands_; }
    void RecordRefused() { ++refused_; }
    // Adds the counts of another table made from the same command table.
    void Add(const CommandStats& other);

    const std::vector<CommandCounts>& commands() const { return commands_; }
    uint64_t notCommands() const { return notCommands_; }
    uint64_t refused() const { return refused_; }

    // The bucket a run of this many seconds falls into.
    static std::size_t BucketOf(double seconds);

private:
    std::vector<CommandCounts> commands_;
    uint64_t notCommands_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace core
