#include "core/LoggedInUsers.h"

#include <ctime>

#include "mox/Log.h"
#include "mox/Time.h"

namespace core {

namespace {

// An authority of 2 satisfies neither rule, and 1 satisfies only OneOrAtLeast3. The final return
// refuses a rule value outside the enumerators.
bool Satisfies(AuthorityRule rule, int32_t authority) {
    switch (rule) {
        case AuthorityRule::AtLeast3:
            return authority >= 3;
        case AuthorityRule::OneOrAtLeast3:
            return authority == 1 || authority >= 3;
    }
    return false;
}

mox::String_T LocalDateTimeText() {
    return mox::Time::now().convertToString(false);
}

}  // namespace

// An empty nowText is replaced here, so LogoutConnection can call nowText_ without testing it.
LoggedInUsers::LoggedInUsers(NowText nowText)
    : nowText_(nowText ? std::move(nowText) : NowText(&LocalDateTimeText)) {}

void LoggedInUsers::AddLoggedInUser(int32_t uid, int32_t authority, int32_t repertory,
                                    uint32_t connectionNumber, mox::String_T account,
                                    std::string peerAddress, std::string repertoryName) {
    mox::MutexLock lock(mutex_);
    users_.push_back(LoggedInUser{uid,
                                  authority,
                                  repertory,
                                  {},
                                  connectionNumber,
                                  std::move(account),
                                  std::move(peerAddress),
                                  static_cast<std::int64_t>(std::time(nullptr)),
                                  std::move(repertoryName),
                                  {}});
}

// The records are copied while the lock is held, so the caller can read the result at leisure;
// later logins and logouts do not show in it.
std::vector<LoggedInUser> LoggedInUsers::Copy() {
    mox::MutexLock lock(mutex_);
    return {users_.begin(), users_.end()};
}

void LoggedInUsers::RemoveLoggedInUser(int32_t uid) {
    mox::MutexLock lock(mutex_);
    removeLocked(uid);
}

// Split from RemoveLoggedInUser so that LogoutConnection can use it while already holding the
// lock. A print lock is released first, so that its release is logged before a record goes.
void LoggedInUsers::removeLocked(int32_t uid) {
    releaseLocked(uid);
    if (users_.empty()) {
        mox::Log::warning("链表节点为NULL 删除错误！");
        return;
    }
    for (auto it = users_.begin(); it != users_.end(); ++it) {
        if (it->uid == uid) {
            users_.erase(it);
            return;
        }
    }
    mox::Log::warning("链表节点未找到 删除错误！");
}

bool LoggedInUsers::ReleasePrintLock(int32_t uid) {
    mox::MutexLock lock(mutex_);
    return releaseLocked(uid);
}

// Records of this uid without a print lock are passed over, so the result is true only when a lock
// was really held and cleared. One call clears at most one lock.
bool LoggedInUsers::releaseLocked(int32_t uid) {
    for (auto& user : users_) {
        if (user.uid == uid && !user.printLock.empty()) {
            // The send number has to be logged before clear() empties it.
            mox::Log::message("发货号：%s 被uid为 %d 的用户释放", user.printLock.c_str(), uid);
            user.printLock.clear();
            return true;
        }
    }
    return false;
}

// The connection check and the release happen under one hold of the lock, so no logout can come
// between them.
bool LoggedInUsers::ReleasePrintLock(int32_t uid, uint32_t connectionNumber) {
    mox::MutexLock lock(mutex_);
    if (!findLocked(uid, connectionNumber))
        return false;
    return releaseLocked(uid);
}

// 0 means that no record has this uid, but it is also what a record with repertory 0 gives, so the
// result does not prove a login.
int32_t LoggedInUsers::GetRepertoryOfLoggedInUser(int32_t uid) {
    mox::MutexLock lock(mutex_);
    for (const auto& user : users_) {
        if (user.uid == uid)
            return user.repertory;
    }
    return 0;
}

bool LoggedInUsers::IsConnectionLoggedIn(uint32_t connectionNumber) {
    mox::MutexLock lock(mutex_);
    for (const auto& user : users_) {
        if (user.connectionNumber == connectionNumber)
            return true;
    }
    return false;
}

bool LoggedInUsers::IsUserLoggedIn(int32_t uid) {
    mox::MutexLock lock(mutex_);
    for (const auto& user : users_) {
        if (user.uid == uid)
            return true;
    }
    return false;
}

void LoggedInUsers::LogoutConnection(uint32_t connectionNumber) {
    mox::MutexLock lock(mutex_);
    // removeLocked unlinks the first record of the uid, which is at or
    // before the current one; the successor taken first stays valid.
    for (auto it = users_.begin(); it != users_.end();) {
        auto next = std::next(it);
        if (it->connectionNumber == connectionNumber) {
            const int32_t uid = it->uid;
            // nowText_ runs while the list lock is held, so a clock handed in must not call back
            // into this list.
            mox::Log::message("%s 用户 uid %d 登出！", nowText_().c_str(), uid);
            removeLocked(uid);
        }
        it = next;
    }
}

// The pointer leads into the list and is good only while the caller keeps holding the lock.
LoggedInUser* LoggedInUsers::findLocked(int32_t uid, uint32_t connectionNumber) {
    for (auto& user : users_) {
        if (user.uid == uid && user.connectionNumber == connectionNumber)
            return &user;
    }
    return nullptr;
}

bool LoggedInUsers::WithPermittedUser(int32_t uid, uint32_t connectionNumber, AuthorityRule rule,
                                      const std::function<void(LoggedInUser&)>& fn) {
    mox::MutexLock lock(mutex_);
    for (auto& user : users_) {
        // A record that matches but fails the rule does not end the walk: if this connection
        // logged the uid in twice, with authority 2 and then 3, the second record still satisfies
        // AtLeast3. Without fn the call is a plain permission test.
        if (user.uid == uid && user.connectionNumber == connectionNumber &&
            Satisfies(rule, user.authority)) {
            if (fn)
                fn(user);
            return true;
        }
    }
    return false;
}

bool LoggedInUsers::WithUser(int32_t uid, uint32_t connectionNumber,
                             const std::function<void(LoggedInUser&)>& fn) {
    mox::MutexLock lock(mutex_);
    LoggedInUser* user = findLocked(uid, connectionNumber);
    if (user && fn)
        fn(*user);
    return user != nullptr;
}

// fn must not be empty: unlike in the two methods above, it is called without a test. References
// to records must not be kept after it returns.
void LoggedInUsers::WithLock(const std::function<void(std::list<LoggedInUser>&)>& fn) {
    mox::MutexLock lock(mutex_);
    fn(users_);
}

}  // namespace core
