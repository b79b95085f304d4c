#pragma once
// What the network thread counts, for the operator's status page. Written by
// the network thread (the reply queue's depth also by the service thread),
// read from any thread: every field is an atomic read and written relaxed,
// since no one orders anything by them.

#include <atomic>
#include <cstdint>

namespace net {

struct NetStats {
    std::atomic<uint64_t> accepted{0};  // connections accepted since start
    std::atomic<uint64_t> lost{0};      // connections closed or lost since start
    std::atomic<uint32_t> open{0};      // connections open now
    // Stays 0: a full receive queue stops the reading, nothing read is
    // dropped; kept so that the metric goes on.
    std::atomic<uint64_t> requestsDropped{0};
    std::atomic<uint64_t> repliesDropped{0};   // for connections closed meanwhile
    std::atomic<uint32_t> replyQueueDepth{0};  // replies queued and not yet sent

    static void Add(std::atomic<uint64_t>& counter) {
        counter.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace net
