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

}  // namespace core
