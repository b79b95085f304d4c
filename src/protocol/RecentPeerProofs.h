#pragma once
// The proofs of the peer registrations that stood within the time window, so
// that the bytes of one registration stand once: a copy sent again on another
// connection, while the first is registered or after it closed, is refused
// until its time is too old anyway. Only verified proofs are kept, so only a
// holder of the secret can fill it; full, it refuses new registrations until
// the oldest fall out of the window rather than forget one that may still be
// replayed.
//
// Safe on any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "mox/ThreadAnnotations.h"
#include "protocol/PeerServer.h"

namespace protocol {

class RecentPeerProofs {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;

    explicit RecentPeerProofs(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // CheckPeerRegistration at the server's time nowMs; then Replayed when
    // the same proof stood before, TooManyRecent when capacity proofs are
    // still within the window. An accepted proof is kept until its time is
    // more than the window behind nowMs.
    PeerCheck Admit(const PeerServerInfo& info, const std::string& secret, int64_t nowMs)
        EXCLUDES(lock_);
    std::size_t size() const EXCLUDES(lock_);

private:
    const std::size_t capacity_;
    mutable mox::Mutex lock_;
    // Proof → the time signed with it.
    std::map<std::string, int64_t> proofs_ GUARDED_BY(lock_);
};

}  // namespace protocol
