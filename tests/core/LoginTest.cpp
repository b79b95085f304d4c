// The login against a real database: passwords checked against their salted
// hash, clear passwords of an older table replaced by their hash at the first
// good login, and the log lines of every outcome.

#include <string>

#include "RefTestDb.h"
#include "core/CheckLoginMessage.h"
#include "core/LoginThrottle.h"
#include "host/ServerOptions.h"
#include "host/Settings.h"
#include "mox/PasswordHash.h"
#include "mox/Time.h"

namespace {

using reftest::LogLines;
using reftest::RefTestDb;

constexpr const char* kPeer = "192.0.2.7:50123";

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.ctx().peerAddress = kPeer;
        // The table as an older installation has it, then the upgrade
        // statement of the documentation.
        t.keyless("backend_MemberManagement_ToolUser",
                  "Userid INTEGER, Account TEXT, Password TEXT, Authority INTEGER, "
                  "Repertory INTEGER");
        // Doubled apostrophes are SQL escapes. The second account is o'neil, and its password is
        // x"y' followed by one blank.
        t.sql(
            "INSERT INTO backend_MemberManagement_ToolUser VALUES (7, 'admin', 'secret', 3, 0);"
            "INSERT INTO backend_MemberManagement_ToolUser VALUES (8, 'o''neil', 'x\"y'' ', 1, 0);"
            "INSERT INTO backend_MemberManagement_ToolUser VALUES (9, 'staff', 'staffpw', 1, 0)");
        // The column is added after the rows, so it is NULL for all three users. Stored shows that
        // as an empty string.
        t.sql("ALTER TABLE backend_MemberManagement_ToolUser ADD PasswordHash TEXT");
    }

    struct Outcome {
        mox::String_T errorText;
        protocol::KV_Login_Reply reply;
    };
    Outcome Run(const std::string& account, const std::string& password) {
        protocol::KV_Login_Requst request;
        request.account = account;
        request.password = password;
        request.client_time = mox::Time::now().convertToString(false);
        Outcome out{"0", {}};
        int32_t repertory = 0;
        core::LoginHandler(throttle_).CheckLoginMessage(t.ctx(), request, out.reply, repertory,
                                                        out.errorText);
        return out;
    }
    // Password and PasswordHash of an account.
    std::vector<std::string> Stored(std::string account) {
        for (std::size_t i = account.find('\''); i != std::string::npos;
             i = account.find('\'', i + 2))
            account.insert(i, 1, '\'');
        auto rows = t.select(
            "SELECT Password, PasswordHash FROM backend_MemberManagement_ToolUser "
            "WHERE Account = '" +
                account + "'",
            {"Password", "PasswordHash"});
        EXPECT_EQ(rows.size(), 1u) << account;
        return rows.empty() ? std::vector<std::string>{"?", "?"} : rows[0];
    }

    RefTestDb t;
    // The server's count of failed logins; none: logins are not limited.
    core::LoginThrottle* throttle_ = nullptr;
};

TEST_F(Login, ClearPasswordIsReplacedByItsHashAtTheFirstGoodLogin) {
    // A wrong password upgrades nothing.
    EXPECT_EQ(Run("admin", "Secret").errorText, "1");
    EXPECT_EQ(Stored("admin"), (std::vector<std::string>{"secret", ""}));

    Outcome first = Run("admin", "secret");
    EXPECT_EQ(first.errorText, "");
    EXPECT_TRUE(first.reply.success);
    EXPECT_EQ(first.reply.user_id, 7);
    EXPECT_EQ(first.reply.authority, 3);
    const auto stored = Stored("admin");
    ASSERT_EQ(stored.size(), 2u);
    // The clear password is gone once the hash is stored, so the row never offers two ways to log
    // in.
    EXPECT_EQ(stored[0], "");
    EXPECT_TRUE(stored[1].starts_with("scrypt$")) << stored[1];
    EXPECT_TRUE(mox::VerifyPassword("secret", stored[1]));

    // From now on the hash alone decides.
    struct Case {
        const char* password;
        const char* errorText;
    };
    // The empty password is refused although the Password column now reads as empty, so that
    // column is no longer consulted.
    const Case cases[] = {{"secret", ""}, {"secret ", "1"}, {"", "1"}, {"SECRET", "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(Run("admin", c.password).errorText, c.errorText) << "'" << c.password << "'";
    // The other users keep their clear passwords until they log in.
    EXPECT_EQ(Stored("staff"), (std::vector<std::string>{"staffpw", ""}));
}

TEST_F(Login, ClearPasswordsCompareExactlyAsStored) {
    // Quotes and the trailing blank are part of the password.
    EXPECT_EQ(Run("o'neil", "x\"y'").errorText, "1");
    EXPECT_EQ(Run("o'neil", "x\"y' ").errorText, "");
    EXPECT_TRUE(mox::VerifyPassword("x\"y' ", Stored("o'neil")[1]));
    // Put into the statement unescaped, these inputs would turn its condition true for some row.
    // The refusal shows that they are compared as plain text.
    EXPECT_EQ(Run("nobody' OR '1'='1", "' OR '1'='1").errorText, "1");
    EXPECT_EQ(Run("admin", "' OR '1'='1").errorText, "1");
}

TEST_F(Login, AlreadyLoggedInIsRefusedWithTheRightPasswordOnly) {
    // The row is set up as already upgraded, with only the hash left to check against.
    t.sql("UPDATE backend_MemberManagement_ToolUser SET Password = NULL, PasswordHash = '" +
          mox::HashPassword("secret") + "' WHERE Userid = 7");
    // The user is logged in over a connection other than the one the test's request comes from.
    t.users.AddLoggedInUser(7, 3, 0, reftest::kConnection + 1);
    EXPECT_EQ(Run("admin", "secret").errorText, "2");
    // The password is checked before the user list. Someone without the right password gets the
    // usual "1" and does not learn that the user is logged in.
    EXPECT_EQ(Run("admin", "wrong").errorText, "1");
}

TEST_F(Login, OutcomesAreLoggedWithAccountAndPeerButNeverThePassword) {
    LogLines log;
    Run("admin", "wrong-one");
    Run("staff", "staffpw");
    Run("bad\naccount", "pw");
    EXPECT_TRUE(log.contains("login of \"admin\" from 192.0.2.7:50123 refused: 1"));
    EXPECT_TRUE(log.contains("login of \"staff\" (uid 9) from 192.0.2.7:50123"));
    // The line break in the account is written as \x0a, so one login cannot spread over two log
    // lines.
    EXPECT_TRUE(log.contains("login of \"bad\\x0aaccount\" from 192.0.2.7:50123 refused: 1"));
    for (const auto& [level, line] : log.lines) {
        EXPECT_EQ(line.find("wrong-one"), std::string::npos) << line;
        EXPECT_EQ(line.find("staffpw"), std::string::npos) << line;
    }
}

TEST_F(Login, InItsDelayALoginIsRefusedBeforeAnyStatementAndLaterLogsIn) {
    auto now = std::chrono::steady_clock::time_point{};
    core::LoginThrottle throttle(LoginThrottleOptionsFrom(host::DefaultSettings()),
                                 [&now] { return now; });
    throttle_ = &throttle;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Run("staff", "wrong").errorText, "1");

    {
        LogLines log;
        const Outcome refused = Run("staff", "staffpw");
        EXPECT_EQ(refused.errorText, "1");
        EXPECT_FALSE(refused.reply.success);
        EXPECT_TRUE(
            log.contains("login of \"staff\" from 192.0.2.7:50123 refused unchecked: "
                         "too many failed logins from that address, 1000 ms to wait"));
        EXPECT_FALSE(log.contains("backend_MemberManagement_ToolUser")) << "a statement ran";
        // Unchecked: the clear password is not upgraded either.
        EXPECT_EQ(Stored("staff"), (std::vector<std::string>{"staffpw", ""}));
    }

    now += std::chrono::seconds(1);
    const Outcome late = Run("staff", "staffpw");
    EXPECT_EQ(late.errorText, "");
    EXPECT_TRUE(late.reply.success);
    EXPECT_EQ(late.reply.user_id, 9);
    EXPECT_EQ(throttle.trackedAddresses(), 0u);
    EXPECT_EQ(throttle.trackedAccounts(), 0u);

    // A database that cannot answer tells nothing of the password.
    t.breakDatabase();
    for (int i = 0; i < 6; ++i) EXPECT_NE(Run("staff", "wrong").errorText, "1");
    EXPECT_EQ(throttle.trackedAccounts(), 0u);
}

}  // namespace
