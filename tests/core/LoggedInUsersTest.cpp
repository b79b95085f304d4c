#include "core/LoggedInUsers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mox/Log.h"

namespace {

// Collects the log lines written while it lives.
class LogLines {
public:
    // The observer holds this object's address, so a LogLines must not be copied or moved. Lines
    // written before its construction are not seen, which lets a test do its setup first.
    LogLines() {
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            lines.emplace_back(level, text);
        });
    }
    // The destructor body runs before the members are destroyed, so no log line can reach lines
    // once it is gone.
    ~LogLines() { mox::Log::setObserver({}); }
    std::vector<std::pair<mox::Log::Level, std::string>> lines;
};

core::LoggedInUsers MakeUsers() {
    return core::LoggedInUsers([] { return mox::String_T("2026-12-18 10:00:00"); });
}

TEST(LoggedInUsers, ConnectionWithTwoLoginsLogsBothOutInListOrder) {
    core::LoggedInUsers users = MakeUsers();
    users.AddLoggedInUser(7, 3, 1, 100);
    users.AddLoggedInUser(8, 1, 2, 200);
    users.AddLoggedInUser(9, 3, 0, 100);
    ASSERT_TRUE(
        users.WithUser(9, 100, [](core::LoggedInUser& u) { u.printLock = "2026-12-18-001"; }));

    LogLines log;
    users.LogoutConnection(100);

    using L = mox::Log::Level;
    std::vector<std::pair<L, std::string>> expected = {
        {L::Message, "2026-12-18 10:00:00 用户 uid 7 登出！"},
        {L::Message, "2026-12-18 10:00:00 用户 uid 9 登出！"},
        {L::Message, "发货号：2026-12-18-001 被uid为 9 的用户释放"},
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_FALSE(users.IsConnectionLoggedIn(100));
    EXPECT_FALSE(users.IsUserLoggedIn(7));
    EXPECT_FALSE(users.IsUserLoggedIn(9));
    EXPECT_TRUE(users.IsUserLoggedIn(8));
    EXPECT_EQ(users.GetRepertoryOfLoggedInUser(8), 2);
}

TEST(LoggedInUsers, ConnectionWithoutUsersLogsNothingOut) {
    core::LoggedInUsers users = MakeUsers();
    users.AddLoggedInUser(7, 3, 1, 100);
    LogLines log;
    users.LogoutConnection(101);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(users.IsUserLoggedIn(7));
}

TEST(LoggedInUsers, RemoveWarnsOnEmptyListAndOnUnknownUid) {
    core::LoggedInUsers users = MakeUsers();
    {
        LogLines log;
        users.RemoveLoggedInUser(7);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, mox::Log::Level::Warning);
        EXPECT_EQ(log.lines[0].second, "链表节点为NULL 删除错误！");
    }
    users.AddLoggedInUser(8, 3, 1, 100);
    {
        LogLines log;
        users.RemoveLoggedInUser(7);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].second, "链表节点未找到 删除错误！");
        EXPECT_TRUE(users.IsUserLoggedIn(8));
    }
}

TEST(LoggedInUsers, ReleasePrintLockReportsWhetherALockWasHeld) {
    core::LoggedInUsers users = MakeUsers();
    users.AddLoggedInUser(7, 3, 1, 100);
    {
        LogLines log;
        EXPECT_FALSE(users.ReleasePrintLock(7));
        EXPECT_FALSE(users.ReleasePrintLock(99));
        EXPECT_TRUE(log.lines.empty());
    }
    users.WithUser(7, 100, [](core::LoggedInUser& u) { u.printLock = "2026-12-18-004"; });
    LogLines log;
    EXPECT_TRUE(users.ReleasePrintLock(7));
    EXPECT_FALSE(users.ReleasePrintLock(7));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "发货号：2026-12-18-004 被uid为 7 的用户释放");
}

TEST(LoggedInUsers, RequestOverAnotherConnectionCannotReleaseTheLock) {
    core::LoggedInUsers users = MakeUsers();
    users.AddLoggedInUser(7, 3, 1, 100);
    users.WithUser(7, 100, [](core::LoggedInUser& u) { u.printLock = "2026-12-18-004"; });
    EXPECT_FALSE(users.ReleasePrintLock(7, 200));
    users.WithLock([](std::list<core::LoggedInUser>& list) {
        EXPECT_EQ(list.front().printLock, "2026-12-18-004");
    });
    EXPECT_TRUE(users.ReleasePrintLock(7, 100));
}

TEST(LoggedInUsers, RemoveReleasesTheLockFirst) {
    core::LoggedInUsers users = MakeUsers();
    users.AddLoggedInUser(7, 3, 1, 100);
    users.WithUser(7, 100, [](core::LoggedInUser& u) { u.printLock = "N-1"; });
    LogLines log;
    users.RemoveLoggedInUser(7);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "发货号：N-1 被uid为 7 的用户释放");
    EXPECT_FALSE(users.IsUserLoggedIn(7));
}

TEST(LoggedInUsers, RepertoryOfUnknownUserIsZero) {
    core::LoggedInUsers users = MakeUsers();
    EXPECT_EQ(users.GetRepertoryOfLoggedInUser(5), 0);
    users.AddLoggedInUser(5, 3, 2, 100);
    EXPECT_EQ(users.GetRepertoryOfLoggedInUser(5), 2);
    EXPECT_EQ(users.GetRepertoryOfLoggedInUser(6), 0);
}

TEST(LoggedInUsers, PermissionWalk) {
    struct Case {
        int32_t authority;
        core::AuthorityRule rule;
        uint32_t requestConnection;
        bool admitted;
    };
    const Case cases[] = {
        {3, core::AuthorityRule::AtLeast3, 100, true},
        {5, core::AuthorityRule::AtLeast3, 100, true},
        {2, core::AuthorityRule::AtLeast3, 100, false},
        {1, core::AuthorityRule::AtLeast3, 100, false},
        {1, core::AuthorityRule::OneOrAtLeast3, 100, true},
        {2, core::AuthorityRule::OneOrAtLeast3, 100, false},
        {0, core::AuthorityRule::OneOrAtLeast3, 100, false},
        {4, core::AuthorityRule::OneOrAtLeast3, 100, true},
        // The uid of a user who logged in elsewhere does not count.
        {5, core::AuthorityRule::AtLeast3, 200, false},
        {1, core::AuthorityRule::OneOrAtLeast3, 200, false},
    };
    for (const Case& c : cases) {
        core::LoggedInUsers users = MakeUsers();
        users.AddLoggedInUser(7, c.authority, 2, 100);
        int32_t seenRepertory = -1;
        bool admitted =
            users.WithPermittedUser(7, c.requestConnection, c.rule,
                                    [&](core::LoggedInUser& u) { seenRepertory = u.repertory; });
        EXPECT_EQ(admitted, c.admitted)
            << "authority " << c.authority << " connection " << c.requestConnection;
        EXPECT_EQ(seenRepertory, c.admitted ? 2 : -1);
    }
}

TEST(LoggedInUsers, LogoutOnAnotherThreadNeverShowsAHalfRemovedList) {
    core::LoggedInUsers users([] { return mox::String_T("t"); });
    mox::Log::setObserver([](mox::Log::Level, const std::string&) {});
    std::atomic<bool> done{false};
    std::thread network([&] {
        for (int round = 0; round < 500; ++round) {
            users.AddLoggedInUser(round, 3, 1, 1);
            users.AddLoggedInUser(round + 100000, 3, 1, 1);
            users.LogoutConnection(1);
        }
        done = true;
    });
    int walks = 0;
    while (!done || walks == 0) {
        users.WithLock([&](std::list<core::LoggedInUser>& list) {
            // Both records of a round go under one hold of the lock.
            EXPECT_LE(list.size(), 2u);
            for (const auto& user : list) EXPECT_EQ(user.connectionNumber, 1u);
        });
        ++walks;
    }
    network.join();
    mox::Log::setObserver({});
    EXPECT_FALSE(users.IsConnectionLoggedIn(1));
}

}  // namespace
