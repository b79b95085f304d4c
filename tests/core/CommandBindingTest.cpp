// The row shapes that differ from the common pattern, run through the same
// bindings the command table uses, with handlers of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CommandBinding.h"
#include "core/LoggedInUsers.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Log.h"
#include "mox/Utility.h"

namespace {

using core::Bind;
using core::CommandCall;
using core::CommandRow;

// The log observer and the handlers append to this one vector, so comparing it whole checks their
// order as well as their text.
std::vector<std::string> g_events;

void ExpressNumber(core::CommandContext&, const protocol::KV_HandSentExpressNumber_Request& request,
                   protocol::KV_HandSentExpressNumber_Reply&, mox::String_T&) {
    g_events.push_back("handler " + request.send_number);
}

void LeavesErrorTextAlone(core::CommandContext&, const protocol::KV_SetStateThirdSent_Request&,
                          protocol::KV_SetStateThirdSent_Reply&, mox::String_T&) {}

void NoRequest(core::CommandContext&, protocol::KV_SendGoodsMsg_Reply& reply,
               mox::String_T& errorText) {
    reply.messages.resize(1);
    errorText = "done";
}

void Notice(core::CommandContext&, const protocol::KV_PrintFreeLock_Notice& notice) {
    g_events.push_back("notice " + std::to_string(notice.user_id));
}

// A family that needs more than the context: the row finds its object in
// the call's handler objects.
class Family {
public:
    explicit Family(std::string name) : name_(std::move(name)) {}
    void ExpressNumber(core::CommandContext&,
                       const protocol::KV_HandSentExpressNumber_Request& request,
                       protocol::KV_HandSentExpressNumber_Reply&, mox::String_T& errorText) const {
        g_events.push_back(name_ + " " + request.send_number);
        errorText = name_;
    }

private:
    std::string name_;
};

class OtherFamily {};

class CommandBinding : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        mox::Log::setObserver(
            [](mox::Log::Level, const std::string& text) { g_events.push_back("log " + text); });
    }
    // Without this, log lines of later tests in the same process would still be appended to the
    // vector.
    void TearDown() override { mox::Log::setObserver({}); }

    CommandCall Run(const CommandRow& row, const std::string& request) {
        CommandCall call(ctx, request, row.presetErrorText);
        call.objects = &objects_;
        row.binding.run(row, call);
        return call;
    }

    db::Ostrel_QueryFromDB db{mox::currentThreadId(), {"/nonexistent/Ostrel.udl", 60000}};
    core::LoggedInUsers users;
    core::ReferenceCaches refs;
    core::ServerPaths paths = core::ServerPaths::InDirectory("/nonexistent");
    core::CommandContext ctx{db, users, refs, paths, 1};
    core::HandlerObjects objects_;
};

TEST_F(CommandBinding, LogLineWithUserIdIsWrittenAfterDecoding) {
    const CommandRow row{28, "修改已发货快递单号！！ Uid = %d", Bind<&ExpressNumber>(), "0",
                         core::kLogAfterDecode};
    protocol::KV_HandSentExpressNumber_Request request;
    request.user_id = 42;
    request.send_number = "2026-12-18-001";
    CommandCall call = Run(row, protocol::wire::Encode(request));
    EXPECT_EQ(g_events, (std::vector<std::string>{"log 修改已发货快递单号！！ Uid = 42",
                                                  "handler 2026-12-18-001"}));
    protocol::KV_HandSentExpressNumber_Reply reply;
    ASSERT_TRUE(call.hasReply);
    ASSERT_TRUE(protocol::wire::Decode(call.reply, reply));
    EXPECT_EQ(reply.error_text, "0");
}

TEST_F(CommandBinding, PresetErrorTextReachesTheReplyWhenTheHandlerLeavesItAlone) {
    for (const char* preset : {"", "0"}) {
        const CommandRow row{22, "待发货转为第三方发货！！", Bind<&LeavesErrorTextAlone>(), preset};
        CommandCall call = Run(row, "");
        protocol::KV_SetStateThirdSent_Reply reply;
        reply.error_text = "unset";
        ASSERT_TRUE(protocol::wire::Decode(call.reply, reply));
        EXPECT_EQ(reply.error_text, preset);
    }
}

TEST_F(CommandBinding, TruncatedRequestRunsTheHandlerWithDefaults) {
    const CommandRow row{28, "%d", Bind<&ExpressNumber>(), "0", core::kLogAfterDecode};
    protocol::KV_HandSentExpressNumber_Request request;
    request.user_id = 5;
    request.send_number = "cut short";
    const std::string bytes = protocol::wire::Encode(request);
    Run(row, bytes.substr(0, 6));  // the user id and half of the text's length
    EXPECT_EQ(g_events, (std::vector<std::string>{"log 5", "handler "}));
}

TEST_F(CommandBinding, CommandWithoutRequestAndNoticeWithoutReply) {
    const CommandRow withoutRequest{56, "查询发货通知", Bind<&NoRequest>(), "0", core::kCommon};
    CommandCall call = Run(withoutRequest, "ignored bytes");
    protocol::KV_SendGoodsMsg_Reply reply;
    ASSERT_TRUE(protocol::wire::Decode(call.reply, reply));
    EXPECT_EQ(reply.messages.size(), 1u);
    EXPECT_EQ(reply.error_text, "done");

    g_events.clear();
    const CommandRow notice{35, "释放数据锁定", Bind<&Notice>(), "0", core::kCommon};
    protocol::KV_PrintFreeLock_Notice message;
    message.user_id = 7;
    CommandCall noticeCall = Run(notice, protocol::wire::Encode(message));
    EXPECT_FALSE(noticeCall.hasReply);
    EXPECT_EQ(g_events, (std::vector<std::string>{"log 释放数据锁定", "notice 7"}));
}

TEST_F(CommandBinding, MemberHandlerRunsOnTheObjectOfItsFamily) {
    const OtherFamily other;
    const Family family("family");
    objects_.Add(other).Add(family);
    const CommandRow row{28, "%d", Bind<&Family::ExpressNumber>(), "0", core::kLogAfterDecode};
    ASSERT_NE(row.binding.family, nullptr);
    EXPECT_EQ(row.binding.family(), core::HandlerObjects::KeyOf<Family>());
    EXPECT_EQ(Bind<&ExpressNumber>().family, nullptr);

    protocol::KV_HandSentExpressNumber_Request request;
    request.user_id = 3;
    request.send_number = "2026-12-18-002";
    CommandCall call = Run(row, protocol::wire::Encode(request));
    EXPECT_EQ(g_events, (std::vector<std::string>{"log 3", "family 2026-12-18-002"}));
    protocol::KV_HandSentExpressNumber_Reply reply;
    ASSERT_TRUE(protocol::wire::Decode(call.reply, reply));
    EXPECT_EQ(reply.error_text, "family");
}

TEST_F(CommandBinding, MemberHandlerWithoutItsObjectThrowsInsteadOfRunning) {
    const CommandRow row{28, "%d", Bind<&Family::ExpressNumber>(), "0", core::kLogAfterDecode};
    EXPECT_THROW(Run(row, ""), std::logic_error);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "family "), 0);
}

}  // namespace
