/*
 * Slows down repeated failed logins by counting failures per client address and per account in two
 * tables of the same kind. A login attempt asks Check first and then reports its outcome through
 * RecordFailure or RecordSuccess. Once a key has enough failures, each further one sets a longer
 * delay, during which Check refuses; success drops both keys. One lock covers both tables and the
 * throttle for refusal log lines, and each table bounds its size by dropping old keys.
 */
#include "core/LoginThrottle.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <utility>
#include <vector>

#include "mox/Log.h"

namespace core {

namespace {

constexpr std::string_view kRefusedKind = "logins refused during a delay";

}  // namespace

// The refusal throttle gets clock_ because the parameter has been moved from by then.
LoginThrottle::LoginThrottle(LoginThrottleOptions options, Clock clock)
    : options_(options),
      clock_(std::move(clock)),
      addresses_(options_),
      accounts_(options_),
      refusalLines_(std::chrono::seconds(1), clock_) {}

LoginThrottle::TimePoint LoginThrottle::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

// Cuts the port, so that a client's new connection from another port meets the same count:
// "host:5120" becomes "host". The last colon is the one that counts, as the host part may contain
// colons itself.
std::string LoginThrottle::AddressOf(std::string_view peer) {
    const std::size_t colon = peer.rfind(':');
    return std::string(colon == std::string_view::npos ? peer : peer.substr(0, colon));
}

// Spellings that differ in ASCII case or trailing spaces share one count: "Admin " and "admin"
// both give "admin". The cut to kMaxAccountKeyBytes comes first and bounds the memory a key can
// take; longer names with the same beginning share a key.
std::string LoginThrottle::AccountKey(std::string_view account) {
    account = account.substr(0, std::min(account.size(), kMaxAccountKeyBytes));
    while (!account.empty() && account.back() == ' ') account.remove_suffix(1);
    std::string key(account);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Reads the tables without counting anything, so a refused attempt does not lengthen the delay.
// When both delays run, the longer one is reported, and a tie stays with the address.
LoginThrottle::Refusal LoginThrottle::Check(std::string_view peer, std::string_view account) {
    const std::string address = AddressOf(peer);
    const std::string accountKey = AccountKey(account);
    mox::MutexLock hold(lock_);
    const TimePoint at = now();
    Refusal refusal;
    if (!address.empty()) {
        const TimePoint end = addresses_.delayEnd(address);
        if (at < end) {
            refusal.reason = "from that address";
            // Rounded up, so that 0.2 ms left is reported as 1 ms and a running delay never shows
            // as zero.
            refusal.left = std::chrono::ceil<std::chrono::milliseconds>(end - at);
        }
    }
    const TimePoint end = accounts_.delayEnd(accountKey);
    if (at < end) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - at);
        if (!refusal || left > refusal.left) {
            refusal.reason = "for that account";
            refusal.left = left;
        }
    }
    if (refusal)
        refusal.logged =
            refusalLines_.admit(mox::LogThrottle::kNoSubject, kRefusedKind, refusal.heldBack);
    return refusal;
}

void LoginThrottle::RecordFailure(std::string_view peer, std::string_view account) {
    const std::string address = AddressOf(peer);
    const std::string accountKey = AccountKey(account);
    mox::MutexLock hold(lock_);
    // Taken under the lock, so that failures enter the tables in the order of their times, which
    // the order list relies on.
    const TimePoint at = now();
    if (!address.empty())
        addresses_.fail(address, at);
    accounts_.fail(accountKey, at);
}

void LoginThrottle::RecordSuccess(std::string_view peer, std::string_view account) {
    const std::string address = AddressOf(peer);
    const std::string accountKey = AccountKey(account);
    mox::MutexLock hold(lock_);
    // An empty address needs no test here: RecordFailure never stores one, and clear ignores
    // unknown keys.
    addresses_.clear(address);
    accounts_.clear(accountKey);
}

void LoginThrottle::ReportHeldBack() {
    std::vector<mox::LogThrottle::HeldBack> due;
    {
        mox::MutexLock hold(lock_);
        due = refusalLines_.expire();
    }
    // Written after the lock is released, so that logging does not hold up logins. The kind is
    // printed with its length because a string_view need not end in a null character.
    for (const auto& held : due)
        mox::Log::warning("%.*s: %" PRIu64 " more in the last second",
                          static_cast<int>(held.kind.size()), held.kind.data(), held.count);
}

std::size_t LoginThrottle::trackedAddresses() const {
    mox::MutexLock hold(lock_);
    return addresses_.size();
}

std::size_t LoginThrottle::trackedAccounts() const {
    mox::MutexLock hold(lock_);
    return accounts_.size();
}

// Doubles firstDelay for each failure past the threshold, up to maxDelay. With 1 s and 60 s, the
// threshold failure gives 1 s, the next ones 2, 4, 8, 16 and 32 s, and then 60 s, as 64 is capped.
// Stopping at maxDelay also keeps the doubling from overflowing. A firstDelay above maxDelay is
// used as it is.
std::chrono::milliseconds LoginThrottle::Table::delayAfter(unsigned failures) const {
    std::chrono::milliseconds delay = options_.firstDelay;
    for (unsigned n = LoginThrottleOptions::kFailuresBeforeDelay; n < failures; ++n) {
        if (delay >= options_.maxDelay)
            break;
        delay *= 2;
    }
    return std::min(delay, std::max(options_.maxDelay, options_.firstDelay));
}

// The quiet time runs from the end of the delay, or from the last failure if that set no delay.
bool LoginThrottle::Table::forgotten(const Entry& entry, TimePoint now) const {
    return now - entry.until >= options_.quietTime;
}

LoginThrottle::TimePoint LoginThrottle::Table::delayEnd(const std::string& key) const {
    const auto it = entries_.find(key);
    // The minimum time point lies before any clock reading, so the caller's comparison finds no
    // delay.
    if (it == entries_.end() || it->second.failures < LoginThrottleOptions::kFailuresBeforeDelay)
        return TimePoint::min();
    return it->second.until;
}

// entries_ and order_ hold the same keys, with order_ running from the oldest last failure to the
// newest; each change here must keep them in step.
void LoginThrottle::Table::fail(const std::string& key, TimePoint now) {
    // Keys forgotten meanwhile go first, so that a quiet table shrinks.
    while (!order_.empty()) {
        const auto oldest = entries_.find(order_.front());
        if (!forgotten(oldest->second, now))
            break;
        entries_.erase(oldest);
        order_.pop_front();
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // With nothing to track, this return also keeps the eviction below from reading the front
        // of an empty list.
        if (options_.maxTracked == 0)
            return;
        if (entries_.size() >= options_.maxTracked) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
        it = entries_.emplace(key, Entry{0, now, std::prev(order_.end())}).first;
    } else {
        // splice moves the node without invalidating the iterator stored in the entry.
        order_.splice(order_.end(), order_, it->second.order);
        // The loop above stops at the first key still remembered, so a forgotten key behind it can
        // get here and starts again from zero.
        if (forgotten(it->second, now))
            it->second.failures = 0;
    }
    Entry& entry = it->second;
    // Stops at the maximum, since wrapping to 0 would end the delays.
    if (entry.failures < std::numeric_limits<unsigned>::max())
        ++entry.failures;
    entry.until = now;
    if (entry.failures >= LoginThrottleOptions::kFailuresBeforeDelay)
        entry.until += delayAfter(entry.failures);
}

void LoginThrottle::Table::clear(const std::string& key) {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    // The list node goes first, because the iterator to it lives in the entry erased next.
    order_.erase(it->second.order);
    entries_.erase(it);
}

}  // namespace core
