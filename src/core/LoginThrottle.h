#pragma once
// Failed logins, counted per client address and per account, so that
// guessing passwords costs time and a guess that waits costs the server
// nothing. After kFailuresBeforeDelay failures, each less than quietTime
// after the one before, the address (or the account) is in a delay: an
// attempt from it (or for it) is refused at once, without a look at the
// password, and counts for nothing. The first delay lasts firstDelay; each
// failure after one doubles it, up to maxDelay. A right password, once the
// delay is over, clears the count of its address and of its account; so
// does quietTime without a failure after the last delay ended.
//
// Only the address of "address:port" counts, so that new connections from
// one machine share their count. Accounts count without the case of ASCII
// letters and without trailing blanks, as a case-insensitive database
// compares them, and by their first kMaxAccountKeyBytes bytes.
//
// Memory stays bounded whatever the clients send: each table keeps at most
// maxTracked keys and makes room by forgetting the one whose last failure is
// the oldest. A refused attempt adds nothing.
//
// Thread contract: any thread; one instance for the whole server, owned by
// the host and shared by every service lane.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "mox/LogThrottle.h"
#include "mox/ThreadAnnotations.h"

namespace core {

struct LoginThrottleOptions {
    static constexpr unsigned kFailuresBeforeDelay = 5;

    std::chrono::milliseconds quietTime = std::chrono::minutes(1);
    // Korvane Server/FailedLoginDelayMs, as the host gives it.
    std::chrono::milliseconds firstDelay{0};
    std::chrono::milliseconds maxDelay = std::chrono::minutes(1);  // below firstDelay: firstDelay
    std::size_t maxTracked = 4096;                                 // addresses, and accounts, each
};

class LoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::size_t kMaxAccountKeyBytes = 256;

    explicit LoginThrottle(LoginThrottleOptions options = {}, Clock clock = {});

    // Why an attempt is refused unchecked; false when it is to be checked.
    struct Refusal {
        const char* reason = nullptr;      // "from that address", "for that account"
        std::chrono::milliseconds left{};  // until the delay is over
        // Whether to log this refusal: one line a second for all of them,
        // which tells how many were held back since the line before.
        bool logged = false;
        uint64_t heldBack = 0;

        explicit operator bool() const { return reason != nullptr; }
    };
    // peer: the connection's "address:port", may be empty (no address).
    Refusal Check(std::string_view peer, std::string_view account) EXCLUDES(lock_);
    // A checked attempt with a wrong account or password.
    void RecordFailure(std::string_view peer, std::string_view account) EXCLUDES(lock_);
    // A checked attempt with the right password.
    void RecordSuccess(std::string_view peer, std::string_view account) EXCLUDES(lock_);

    // Once a tick or so: logs the count of refusals held back that no later
    // line has told, once their second is over:
    // "logins refused during a delay: N more in the last second".
    void ReportHeldBack() EXCLUDES(lock_);

    // Keys kept now (for tests of the bound).
    std::size_t trackedAddresses() const EXCLUDES(lock_);
    std::size_t trackedAccounts() const EXCLUDES(lock_);

    // "192.0.2.7:50123" -> "192.0.2.7", "::1:50123" -> "::1".
    static std::string AddressOf(std::string_view peer);
    static std::string AccountKey(std::string_view account);

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Failures per key, oldest last failure first. Not locked itself.
    class Table {
    public:
        explicit Table(const LoginThrottleOptions& options) : options_(options) {}
        // When the key's delay is over; a time not after now when it is in
        // none.
        TimePoint delayEnd(const std::string& key) const;
        void fail(const std::string& key, TimePoint now);
        void clear(const std::string& key);
        std::size_t size() const { return entries_.size(); }

    private:
        struct Entry {
            unsigned failures = 0;
            // The end of the delay, or the last failure while there is none:
            // the quiet time counts from here.
            TimePoint until{};
            std::list<std::string>::iterator order;
        };
        std::chrono::milliseconds delayAfter(unsigned failures) const;
        bool forgotten(const Entry& entry, TimePoint now) const;

        const LoginThrottleOptions& options_;
        std::unordered_map<std::string, Entry> entries_;
        std::list<std::string> order_;  // keys by last failure, oldest first
    };

    TimePoint now() const;

    const LoginThrottleOptions options_;
    const Clock clock_;
    mutable mox::Mutex lock_;
    Table addresses_ GUARDED_BY(lock_);
    Table accounts_ GUARDED_BY(lock_);
    mox::LogThrottle refusalLines_ GUARDED_BY(lock_);
};

}  // namespace core
