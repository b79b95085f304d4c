#pragma once
// The list of logged-in users, in login order. Used by the service thread
// only: login, admission, permission and print-lock checks, and the logout of
// a lost connection, which the network thread hands over through the receive
// queue. So a logout never comes between a command's check and its use of a
// record, and the network thread never waits for a command that holds the
// list across a database call. Every operation still takes the recursive
// list lock; once bound to a thread, a call from any other stops the process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "mox/String.h"
#include "mox/Utility.h"

struct LoggedInUser {
    int32_t uid = 0;
    int32_t authority = 0;
    int32_t repertory = 0;
    mox::String_T printLock;  // send number held for printing; empty: none
    uint32_t connectionNumber = 0;
    // For the operator's status page only; no rule reads them.
    mox::String_T account;
    std::string peerAddress;      // the client's address and port at login
    std::int64_t loggedInAt = 0;  // seconds since the epoch
};

// Admission rules of the permission walk.
enum class AuthorityRule {
    AtLeast3,      // authority >= 3
    OneOrAtLeast3  // authority == 1 or authority >= 3
};

class LoggedInUsers {
public:
    // The date-time text in front of each logout line; the clock of the
    // framework unless a test hands in its own.
    using NowText = std::function<mox::String_T()>;
    explicit LoggedInUsers(NowText nowText = {});

    // The one thread allowed from now on (the service thread); unbound, any
    // thread may call (tests).
    void BindThread(uint32_t threadId) { thread_.store(threadId); }

    // account and peerAddress are shown on the status page; the time of
    // the login is taken here.
    void AddLoggedInUser(int32_t uid, int32_t authority, int32_t repertory,
                         uint32_t connectionNumber, mox::String_T account = {},
                         std::string peerAddress = {});
    void RemoveLoggedInUser(int32_t uid);
    bool ReleasePrintLock(int32_t uid);
    // ReleasePrintLock on behalf of a request: the uid counts only when that
    // user logged in over connectionNumber; otherwise nothing is released.
    bool ReleasePrintLock(int32_t uid, uint32_t connectionNumber);
    int32_t GetRepertoryOfLoggedInUser(int32_t uid);
    bool IsConnectionLoggedIn(uint32_t connectionNumber);
    bool IsUserLoggedIn(int32_t uid);
    // Logs out every user of a lost connection, one line each, in list order.
    void LogoutConnection(uint32_t connectionNumber);

    // The permission walk: the first record with this uid that logged in over
    // connectionNumber and whose authority satisfies rule. fn runs under the
    // list lock with that record (it may read and change the record); returns
    // false when no record admits the request (the handler answers "1").
    bool WithPermittedUser(int32_t uid, uint32_t connectionNumber, AuthorityRule rule,
                           const std::function<void(LoggedInUser&)>& fn = {});
    // Same walk without an authority rule (any logged-in record of this
    // connection with this uid).
    bool WithUser(int32_t uid, uint32_t connectionNumber,
                  const std::function<void(LoggedInUser&)>& fn = {});

    // A copy of every record, in login order (the status page).
    std::vector<LoggedInUser> Copy();

    // Runs fn under the list lock with the whole list (print-lock commands).
    void WithLock(const std::function<void(std::list<LoggedInUser>&)>& fn);

private:
    void checkThread(const char* what) const { mox::checkThread(thread_.load(), what); }

    NowText nowText_;
    std::atomic<uint32_t> thread_{0};
    std::recursive_mutex mutex_;  // the list lock; protects users_
    std::list<LoggedInUser> users_;
};
