#include "protocol/RecentPeerProofs.h"

namespace protocol {

PeerCheck RecentPeerProofs::Admit(const PeerServerInfo& info, const std::string& secret,
                                  int64_t nowMs) {
    const PeerCheck check = CheckPeerRegistration(info, secret, nowMs);
    if (check != PeerCheck::Accepted)
        return check;
    mox::MutexLock hold(lock_);
    // Registrations are rare and this holds only verified ones: a walk costs
    // less than a second index.
    std::erase_if(proofs_,
                  [&](const auto& entry) { return entry.second < nowMs - kPeerTimeWindowMs; });
    if (proofs_.contains(info.proof))
        return PeerCheck::Replayed;
    if (proofs_.size() >= capacity_)
        return PeerCheck::TooManyRecent;
    proofs_.emplace(info.proof, info.time_ms);
    return PeerCheck::Accepted;
}

std::size_t RecentPeerProofs::size() const {
    mox::MutexLock hold(lock_);
    return proofs_.size();
}

}  // namespace protocol
