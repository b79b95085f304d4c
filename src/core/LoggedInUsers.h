#pragma once
// The list of logged-in users, in login order. Used by the service lanes:
// login, admission, permission and print-lock checks, and the logout of a
// lost connection, which the network thread hands over through the receive
// queue behind that connection's requests (so it never comes between one of
// that connection's commands' check and its use of a record). The network
// thread never touches the list.
//
// Thread contract: safe from any thread. Every operation holds the list lock
// for its whole walk; no operation holds it across a database call, and the
// callbacks run under it must not call back into the list.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "mox/String.h"
#include "mox/ThreadAnnotations.h"

namespace core {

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
    // The warehouse's name as the login read it; empty when the warehouse
    // table lacks the user's warehouse.
    std::string repertoryName;
    // The send number a print-lock request of this user is claiming while it
    // checks the order's stock; it counts as held, like printLock, so no
    // other user can claim it meanwhile. Empty: none.
    mox::String_T printClaim;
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

    // account and peerAddress are shown on the status page; the time of
    // the login is taken here.
    void AddLoggedInUser(int32_t uid, int32_t authority, int32_t repertory,
                         uint32_t connectionNumber, mox::String_T account = {},
                         std::string peerAddress = {}, std::string repertoryName = {});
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
    void removeLocked(int32_t uid) REQUIRES(mutex_);
    bool releaseLocked(int32_t uid) REQUIRES(mutex_);
    LoggedInUser* findLocked(int32_t uid, uint32_t connectionNumber) REQUIRES(mutex_);

    NowText nowText_;
    mox::Mutex mutex_;  // the list lock
    std::list<LoggedInUser> users_ GUARDED_BY(mutex_);
};

}  // namespace core
