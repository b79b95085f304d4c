// The dispatcher over a table of the test's own handlers: admission before
// login, the recording of a login, ids without a built handler, presets, and
// the reply addressed to the connection the request came over.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Dispatcher.h"
#include "core/LoggedInUsers.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Log.h"
#include "mox/Utility.h"

namespace {

using core::Bind;
using core::CommandRow;

// The handlers are bound as template arguments and cannot capture the fixture, so they report
// through these globals. Each handler call appends one line, so an empty list proves that no
// handler ran. SetUp resets the state, otherwise calls of one test would show up in the next.
std::vector<std::string> g_calls;
// What the login handler answers.
int32_t g_loginUid = 0;
// An empty text lets the dispatcher record the login, while a non-empty one counts as a refusal.
const char* g_loginError = "";

void Login(core::CommandContext& ctx, const protocol::KV_Login_Requst& request,
           protocol::KV_Login_Reply& reply, int32_t& repertory, mox::String_T& errorText) {
    g_calls.push_back("login " + std::string(request.account) + " on " +
                      std::to_string(ctx.connectionNumber));
    reply.user_id = g_loginUid;
    reply.authority = 3;
    repertory = 2;
    errorText = g_loginError;
}

void Version(core::CommandContext&, const protocol::KV_CheckVersion_Request& request,
             protocol::KV_CheckVersion_Reply& reply) {
    g_calls.push_back("version " + std::string(request.client_version));
    reply.current_version = "1.0";
}

// Leaves the preset error text alone.
template <class Request, class Reply>
void Untouched(core::CommandContext& ctx, const Request&, Reply&, mox::String_T&) {
    g_calls.push_back("untouched, version file " + ctx.paths.versionFile);
}

// clang-format off
constexpr CommandRow kTestRows[] = {
    {2,  "login", Bind<&Login>(), "0", core::kBeforeLogin},
    {3,  "version", Bind<&Version>(), "0", core::kBeforeLogin},
    core::NotYetBuilt<9>(),
    {22, "untouched", Bind<&Untouched<protocol::KV_SetStateThirdSent_Request, protocol::KV_SetStateThirdSent_Reply>>(), ""},
    {28, "untouched 0", Bind<&Untouched<protocol::KV_HandSentExpressNumber_Request, protocol::KV_HandSentExpressNumber_Reply>>(), "0"},
};
// clang-format on

class FakeConnection : public net::ClientConnection {
public:
    explicit FakeConnection(uint32_t number) : number_(number) {}
    uint32_t connectionNumber() const override { return number_; }
    bool isOpen() const override { return open; }
    std::string peerAddress() const override { return "127.0.0.1:4000"; }
    // Public so that a test can close the connection before a request is dispatched.
    bool open = true;

private:
    uint32_t number_;
};

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_loginUid = 11;
        g_loginError = "";
        // Only lines of level Message are kept. An empty messages list therefore says nothing
        // about warnings or other levels.
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            if (level == mox::Log::Level::Message)
                messages.push_back(text);
        });
    }
    // The observer captured this fixture, so it has to go before the fixture is destroyed, or a
    // later log line would write into a dead vector.
    void TearDown() override { mox::Log::setObserver({}); }

    template <class Request>
    void Send(int32_t id, const Request& message,
              const std::shared_ptr<FakeConnection>& connection) {
        Send(id, protocol::wire::Encode(message), connection);
    }
    void Send(int32_t id, std::string bytes, const std::shared_ptr<FakeConnection>& connection) {
        auto request = std::make_shared<protocol::CCmdKorvaneRequest>();
        request->commandId = id;
        request->packager = std::move(bytes);
        dispatcher.DispatchCommand(request, connection);
    }
    template <class Reply>
    Reply OnlyReply(int32_t id) {
        Reply reply;
        EXPECT_EQ(replies.size(), 1u);
        if (replies.size() == 1) {
            EXPECT_EQ(replies[0].envelope->commandId, id);
            EXPECT_TRUE(protocol::wire::Decode(replies[0].envelope->packager, reply));
        }
        replies.clear();
        return reply;
    }
    void LogIn(const std::shared_ptr<FakeConnection>& connection) {
        protocol::KV_Login_Requst login;
        login.account = "admin";
        Send(2, login, connection);
        replies.clear();
    }

    db::Ostrel_QueryFromDB db{mox::currentThreadId(), {"/nonexistent/Ostrel.udl", 60000}};
    core::LoggedInUsers users;
    core::ReferenceCaches refs;
    std::vector<net::ReplyEntry> replies;
    std::vector<std::string> messages;
    core::Dispatcher dispatcher{
        kTestRows,
        db,
        users,
        refs,
        core::ServerPaths::InDirectory("/opt/korvane"),
        [this](net::ReplyEntry reply) { replies.push_back(std::move(reply)); }};
    std::shared_ptr<FakeConnection> client = std::make_shared<FakeConnection>(7);
};

TEST_F(DispatcherTest, OnlyLoginAndVersionAreAdmittedBeforeLogin) {
    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);
    Send(28, protocol::KV_HandSentExpressNumber_Request{}, client);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(messages.empty());  // not even the command's log line

    protocol::KV_CheckVersion_Request version;
    version.client_version = "0.9";
    Send(3, version, client);
    EXPECT_EQ(OnlyReply<protocol::KV_CheckVersion_Reply>(3).current_version, "1.0");
    EXPECT_EQ(replies.size(), 0u);
    EXPECT_EQ(g_calls, std::vector<std::string>{"version 0.9"});
    EXPECT_EQ(messages, std::vector<std::string>{"version"});
}

TEST_F(DispatcherTest, SuccessfulLoginIsRecordedForItsConnectionOnly) {
    LogIn(client);
    EXPECT_EQ(g_calls, std::vector<std::string>{"login admin on 7"});
    EXPECT_EQ(messages, (std::vector<std::string>{"login", "用户uid 11 登录"}));
    EXPECT_TRUE(users.IsConnectionLoggedIn(7));
    EXPECT_EQ(users.GetRepertoryOfLoggedInUser(11), 2);

    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);
    EXPECT_EQ(OnlyReply<protocol::KV_SetStateThirdSent_Reply>(22).error_text, "");
    auto other = std::make_shared<FakeConnection>(8);
    Send(22, protocol::KV_SetStateThirdSent_Request{}, other);
    EXPECT_TRUE(replies.empty());
}

TEST_F(DispatcherTest, LoginIsNotRecordedWhenRefusedOrWhenItsConnectionClosed) {
    struct Case {
        const char* errorText;
        bool connectionOpen;
    } cases[] = {{"密码错误", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorText);
        g_loginError = c.errorText;
        client->open = c.connectionOpen;
        protocol::KV_Login_Requst login;
        login.account = "admin";
        Send(2, login, client);
        // The reply goes out anyway; a closed connection drops it at sending.
        EXPECT_EQ(OnlyReply<protocol::KV_Login_Reply>(2).error_text, c.errorText);
        EXPECT_FALSE(users.IsConnectionLoggedIn(7));
        EXPECT_FALSE(users.IsUserLoggedIn(11));
    }
}

// Id 9 has a row without a handler, and the other ids have no row at all. The login comes first so
// that the silence cannot be put down to the admission check.
TEST_F(DispatcherTest, IdsWithoutABuiltHandlerGetNoReply) {
    LogIn(client);
    messages.clear();
    for (int32_t id : {9, 13, 0, -1, 1000}) Send(id, std::string(), client);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(DispatcherTest, RepliesCarryThePresetTheHandlerLeftAlone) {
    LogIn(client);
    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].connection, client);
    EXPECT_EQ(OnlyReply<protocol::KV_SetStateThirdSent_Reply>(22).error_text, "");
    Send(28, protocol::KV_HandSentExpressNumber_Request{}, client);
    EXPECT_EQ(OnlyReply<protocol::KV_HandSentExpressNumber_Reply>(28).error_text, "0");
    // The handlers see the paths the dispatcher was given.
    EXPECT_EQ(g_calls.back(), "untouched, version file /opt/korvane/QueryCurrentVersion.xml");
}

TEST_F(DispatcherTest, LoginRecordsTheAccountAndTheClientsAddress) {
    LogIn(client);
    const std::vector<core::LoggedInUser> copy = users.Copy();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].uid, 11);
    EXPECT_EQ(copy[0].account, "admin");
    EXPECT_EQ(copy[0].peerAddress, "127.0.0.1:4000");
    EXPECT_GT(copy[0].loggedInAt, 0);
}

TEST_F(DispatcherTest, CountsEveryRequestByWhatBecameOfIt) {
    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);  // before the login: refused
    Send(13, std::string(), client);                             // not a command
    Send(9, std::string(), client);                              // not built
    LogIn(client);
    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);
    Send(22, protocol::KV_SetStateThirdSent_Request{}, client);
    Send(3, protocol::KV_CheckVersion_Request{}, client);

    const core::CommandStats& stats = dispatcher.stats();
    EXPECT_EQ(stats.refused(), 1u);
    EXPECT_EQ(stats.notCommands(), 2u);
    struct Case {
        int32_t id;
        uint64_t requests;
    } cases[] = {{2, 1}, {3, 1}, {9, 0}, {22, 2}, {28, 0}};
    ASSERT_EQ(stats.commands().size(), std::size(kTestRows));
    for (const Case& c : cases) {
        const core::CommandCounts* found = nullptr;
        for (const auto& counts : stats.commands())
            if (counts.id == c.id)
                found = &counts;
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->requests, c.requests) << c.id;
        EXPECT_EQ(found->replies, c.requests) << c.id;
        uint64_t inBuckets = 0;
        for (uint64_t n : found->buckets) inBuckets += n;
        EXPECT_EQ(inBuckets, c.requests) << c.id;
    }
}

// A bound is the inclusive upper end of its bucket: 0.0001 s is still in bucket 0, 0.00010001 s is
// in bucket 1. Times above the last bound of 5 s share one extra bucket, whose index equals the
// number of bounds.
TEST(CommandStats, RunsOnABoundBelongToItsBucket) {
    struct Case {
        double seconds;
        std::size_t bucket;
    } cases[] = {
        {0, 0},
        {0.0001, 0},
        {0.00010001, 1},
        {0.001, 3},
        {5.0, core::kLatencyBucketBounds.size() - 1},
        {5.0001, core::kLatencyBucketBounds.size()},
        {1e9, core::kLatencyBucketBounds.size()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::CommandStats::BucketOf(c.seconds), c.bucket) << c.seconds;
}

TEST(FindCommandRow, HalvesASortedTable) {
    // The lookup relies on ascending ids, so a new row has to go in at its sorted place. Comparing
    // addresses shows that the row of the table itself is returned, not a copy.
    for (const CommandRow& row : kTestRows)
        EXPECT_EQ(core::FindCommandRow(kTestRows, row.id), &row) << row.id;
    // The missing ids lie before the first row (1), in gaps (4 and 10) and past the last row (29
    // and 100).
    for (int32_t id : {1, 4, 10, 29, 100}) EXPECT_EQ(core::FindCommandRow(kTestRows, id), nullptr);
}

// A family whose object the host builds; its rows need that object.
struct Stamps {
    void Stamp(core::CommandContext&, const protocol::KV_HandSentExpressNumber_Request&,
               protocol::KV_HandSentExpressNumber_Reply&, mox::String_T& errorText) const {
        errorText = stamp;
    }
    const char* stamp;
};

TEST_F(DispatcherTest, MemberRowsRunOnTheHostsObjectAndATableWithoutItIsRefused) {
    constexpr CommandRow kRows[] = {{28, "stamp", Bind<&Stamps::Stamp>(), "0"}};
    auto make = [&](const core::HandlerObjects* objects) {
        return std::make_unique<core::Dispatcher>(
            kRows, db, users, refs, core::ServerPaths::InDirectory("/opt/korvane"),
            [this](net::ReplyEntry reply) { replies.push_back(std::move(reply)); }, objects);
    };
    const core::HandlerObjects none;
    EXPECT_THROW(make(nullptr), std::invalid_argument);
    EXPECT_THROW(make(&none), std::invalid_argument);

    const Stamps stamps{"stamped"};
    core::HandlerObjects objects;
    objects.Add(stamps);
    const std::unique_ptr<core::Dispatcher> withObjects = make(&objects);
    users.AddLoggedInUser(1, 3, 0, client->connectionNumber());
    auto request = std::make_shared<protocol::CCmdKorvaneRequest>();
    request->commandId = 28;
    request->packager = protocol::wire::Encode(protocol::KV_HandSentExpressNumber_Request{});
    withObjects->DispatchCommand(request, client);
    EXPECT_EQ(OnlyReply<protocol::KV_HandSentExpressNumber_Reply>(28).error_text, "stamped");
}

}  // namespace
