/*
 * Counts runs, replies and run times per command in a vector parallel to the command table: a
 * row's position is the index RecordRun expects. Add sums the counts of another instance into this
 * one.
 */
#include "core/CommandStats.h"

#include <algorithm>

#include "core/CommandBinding.h"

namespace core {

CommandStats::CommandStats(std::span<const CommandRow> table) {
    commands_.reserve(table.size());
    for (const CommandRow& row : table) {
        CommandCounts counts;
        counts.id = row.id;
        commands_.push_back(counts);
    }
}

// With bounds 0.1 and 0.5, a run of 0.1 gives 0, 0.3 gives 1 and 0.7 gives 2, so the buckets need
// one slot more than there are bounds.
std::size_t CommandStats::BucketOf(double seconds) {
    // A run of exactly a bound belongs to that bound's bucket ("le").
    return static_cast<std::size_t>(
        std::lower_bound(kLatencyBucketBounds.begin(), kLatencyBucketBounds.end(), seconds) -
        kLatencyBucketBounds.begin());
}

void CommandStats::RecordRun(std::size_t index, double seconds, bool replied) {
    if (index >= commands_.size())
        return;
    CommandCounts& counts = commands_[index];
    ++counts.requests;
    if (replied)
        ++counts.replies;
    ++counts.buckets[BucketOf(seconds)];
    counts.secondsSum += seconds;
}

void CommandStats::Add(const CommandStats& other) {
    // Entries pair up by position and ids are not compared, so both sides must be built from the
    // same table order.
    for (std::size_t i = 0; i < commands_.size() && i < other.commands_.size(); ++i) {
        CommandCounts& mine = commands_[i];
        const CommandCounts& theirs = other.commands_[i];
        mine.requests += theirs.requests;
        mine.replies += theirs.replies;
        for (std::size_t b = 0; b < mine.buckets.size(); ++b) mine.buckets[b] += theirs.buckets[b];
        mine.secondsSum += theirs.secondsSum;
    }
    notCommands_ += other.notCommands_;
    refused_ += other.refused_;
}

}  // namespace core
