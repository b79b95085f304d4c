// Spot checks of the command list against the command table, picked by hand
// (a loop over the list itself could not catch a wrong entry).

#include <gtest/gtest.h>

#include <type_traits>

#include "protocol/CommandMessages.h"

namespace {

static_assert(std::is_same_v<protocol::CommandTypes<2>::Request, protocol::KV_Login_Requst>);
static_assert(std::is_same_v<protocol::CommandTypes<17>::Reply, protocol::KV_GoodsTable_Reply>);
static_assert(std::is_same_v<protocol::CommandTypes<35>::Reply, protocol::NoMessage>);
static_assert(std::is_same_v<protocol::CommandTypes<49>::Request,
                             protocol::KV_GoodsTable_UpdateWaitforSendOrder_Request>);
static_assert(std::is_same_v<protocol::CommandTypes<56>::Request, protocol::NoMessage>);
static_assert(!protocol::wire::kIsCommand<13> && !protocol::wire::kIsCommand<50> &&
              !protocol::wire::kIsCommand<57> && !protocol::wire::kIsCommand<0> &&
              !protocol::wire::kIsCommand<1>);

TEST(CommandMessages, LookupByIdFollowsTheCommandTable) {
    struct Case {
        int id;
        const char* request;
        const char* reply;
        const char* log;
    };
    const Case cases[] = {
        {2, "KV_Login_Requst", "KV_Login_Reply", "开始查询：校验Login信息!!"},
        {28, "KV_HandSentExpressNumber_Request", "KV_HandSentExpressNumber_Reply",
         "修改已发货快递单号！！ Uid = %d"},
        {33, "KV_ImportOrder_Request", "KV_ImportOrder_Reply", "导入订单！！"},
        {35, "KV_PrintFreeLock_Notice", nullptr, "释放数据锁定"},
        {39, "KV_ReadTaobaoSendOrder_Request", "KV_ReadTaobaoSendOrder_Reply", "读取淘宝退单"},
        {49, "KV_GoodsTable_UpdateWaitforSendOrder_Request", "KV_GoodsTable_Reply", "补全省市县"},
        {56, nullptr, "KV_SendGoodsMsg_Reply", "查询发货通知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto* command = protocol::FindCommand(c.id);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->log_text, c.log);
        if (c.request) {
            ASSERT_NE(command->request, nullptr);
            EXPECT_EQ(command->request->name, c.request);
        } else {
            EXPECT_EQ(command->request, nullptr);
        }
        if (c.reply) {
            ASSERT_NE(command->reply, nullptr);
            EXPECT_EQ(command->reply->name, c.reply);
        } else {
            EXPECT_EQ(command->reply, nullptr);
        }
    }
    for (int id : {-1, 0, 1, 13, 50, 57, 1000}) EXPECT_EQ(protocol::FindCommand(id), nullptr) << id;
    EXPECT_EQ(protocol::AllCommands().size(), 53u);  // 2..56 without 13 and 50
}

TEST(CommandMessages, ErrorTextPlacement) {
    // Where a Part places the error text it stays there; elsewhere it leads.
    auto position = [](const protocol::wire::MessageType* type) {
        int index = 0;
        for (const auto& f : type->fields()) {
            if (f.depth != 0)
                continue;
            if (f.name == "error_text")
                return index;
            ++index;
        }
        return -1;
    };
    EXPECT_EQ(position(protocol::FindCommand(2)->reply), 4);
    EXPECT_EQ(position(protocol::FindCommand(3)->reply), -1);
    EXPECT_EQ(position(protocol::FindCommand(19)->reply), 1);
    EXPECT_EQ(position(protocol::FindCommand(52)->reply), 1);
    EXPECT_EQ(position(protocol::FindCommand(33)->reply), 0);
    EXPECT_EQ(position(protocol::FindCommand(36)->reply), 0);
}

TEST(CommandMessages, ReferenceRecordDefaults) {
    // The caches start every row from these.
    EXPECT_EQ(protocol::ItemInfo{}.price, -1);
    const protocol::TradeInfo trade;
    EXPECT_EQ(trade.price, "0");
    EXPECT_EQ(trade.item_1_num, "1");
    EXPECT_EQ(trade.item_3_num, "1");
    EXPECT_EQ(trade.valid, 0);
}

}  // namespace
