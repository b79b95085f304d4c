// Commands 20, 21, 22, 28, 30, 49 and 51 against a real database.

#include "OrderTestDb.h"
#include "orders/OrderRows.h"
#include "orders/StateChanges.h"

namespace {

using ordertest::Rows;
using Texts = std::vector<mox::String_T>;

class StateChanges : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.login(1, 3);
        // User 2 differs from user 1 in the second argument and is the one whose drop, restore and
        // number correction are refused.
        t.login(2, 2);
    }

    template <class Fn, class Req, class Reply>
    mox::String_T Call(Fn fn, const Req& r, Reply& reply, const char* preset = nullptr) {
        mox::String_T errorText = preset ? preset : reftest::PresetOf<Req, Reply>();
        fn(t.ctx(), r, reply, errorText);
        return errorText;
    }
    mox::String_T Move(bool drop, int32_t uid, const char* orderId, int32_t* code = nullptr) {
        protocol::KV_HandleStateOther_Request r{uid, "", "", "2026-03-05-000", "海信", orderId};
        protocol::KV_HandleStateOther_Reply reply;
        auto errorText =
            Call(drop ? orders::DropWaitingOrder : orders::RestoreDroppedOrder, r, reply);
        if (code)
            *code = reply.result_code;
        return errorText;
    }
    mox::String_T ThirdSent(const char* number, const char* company = "中通") {
        protocol::KV_SetStateThirdSent_Request r{"2026-03-05-000", number, company};
        protocol::KV_SetStateThirdSent_Reply reply;
        mox::String_T errorText = "";
        t.handlers.SetStateThirdSent(t.ctx(), r, reply, errorText);
        return errorText;
    }

    ordertest::OrderTestDb t;
};

TEST_F(StateChanges, DropAndRestoreMoveOnlyFromTheExpectedState) {
    t.add({.orderId = "W1"});
    t.add({.orderId = "S1", .state = 2});
    struct Case {
        bool drop;
        const char* orderId;
        int32_t code;
        Rows states;
    } cases[] = {
        {true, "S1", 1, {{"1"}, {"2"}}},  // shipped: nothing changes
        {true, "W1", 1, {{"40"}, {"2"}}},
        {false, "W1", 40, {{"1"}, {"2"}}},  // restored right after
        {false, "W1", 40, {{"1"}, {"2"}}},  // not dropped: nothing changes
    };
    // The cases run in order on the same two rows. W1 goes from 1 to 40, back to 1, and then stays
    // at 1.
    for (const Case& c : cases) {
        int32_t code = 0;
        EXPECT_EQ("0", Move(c.drop, 1, c.orderId, &code));
        // The code is 1 for a drop and 40 for a restore even when no row moved, so a caller can't
        // learn from it whether anything changed.
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.states, t.orders({"State"})) << c.drop << c.orderId;
    }
}

TEST_F(StateChanges, ARefusedDropReleasesTheUsersPrintLockARefusedRestoreDoesNot) {
    t.add({.orderId = "W1"});
    auto lockOf = [&](int32_t uid) {
        mox::String_T lock;
        t.users.WithUser(uid, reftest::kConnection,
                         [&](core::LoggedInUser& u) { lock = u.printLock; });
        return lock;
    };
    t.users.WithUser(2, reftest::kConnection, [](core::LoggedInUser& u) { u.printLock = "L"; });
    EXPECT_EQ("1", Move(false, 2, "W1"));
    EXPECT_EQ("L", lockOf(2));
    int32_t code = -1;
    EXPECT_EQ("1", Move(true, 2, "W1", &code));
    EXPECT_EQ("", lockOf(2));
    EXPECT_EQ(0, code);
    EXPECT_EQ((Rows{{"1"}}), t.orders({"State"}));
}

TEST_F(StateChanges, ThirdPartyHandOverTellsTheTrackingNumberThatIsStored) {
    t.add({.orderId = "W1"});
    EXPECT_EQ("", ThirdSent("ZT1"));
    // The update takes a waiting row to 30 and stores company and number together.
    EXPECT_EQ((Rows{{"30", "中通", "ZT1"}}), t.orders({"State", "ExpressCompany", "ExpressNum"}));
    ASSERT_EQ(1u, t.texts.sent.size());
    EXPECT_EQ("SMS_71205108", t.texts.sent[0].templateCode);
    EXPECT_EQ("ZT1", t.texts.sent[0].expressNumber);
    EXPECT_EQ("13800000000", t.texts.sent[0].receiver);

    // Again with another number: no row changes, and the message repeats
    // what the parcel carries.
    EXPECT_EQ("", ThirdSent("ZT2", "圆通"));
    // The row is no longer in state 1, so the new company and number are not stored.
    EXPECT_EQ((Rows{{"30", "中通", "ZT1"}}), t.orders({"State", "ExpressCompany", "ExpressNum"}));
    ASSERT_EQ(2u, t.texts.sent.size());
    EXPECT_EQ("ZT1", t.texts.sent[1].expressNumber);
    EXPECT_EQ("中通", t.texts.sent[1].expressCompany);
}

TEST_F(StateChanges, ThirdPartyHandOverOfAParcelNotWaitingSendsNothing) {
    // A parcel shipped the ordinary way does not become a third-party one, and with no row in
    // state 30 there is nothing to report. The repeated call in the test above did send, because
    // its row was in 30 already.
    t.add({.orderId = "S1", .state = 2});
    EXPECT_EQ("", ThirdSent("ZT1"));
    EXPECT_TRUE(t.texts.sent.empty());
    EXPECT_EQ((Rows{{"2"}}), t.orders({"State"}));
}

TEST_F(StateChanges, ThirdPartyMultiParcelNamesTheItemsOfAHandedOverRow) {
    t.add({.orderId = "W1", .item1 = "I-BAG", .item2 = nullptr});
    t.add({.orderId = "W2", .state = 2});
    EXPECT_EQ("", ThirdSent("ZT1"));
    ASSERT_EQ(1u, t.texts.sent.size());
    // W2 was shipped earlier and counts as on its way beside the newly handed over W1, which gives
    // two of two.
    EXPECT_EQ(" 2 / 2 ", t.texts.sent[0].itemPart);
    // The items are those of W1, the row in state 30. W2 has the default items and would have
    // given a different text.
    EXPECT_EQ("袋子", t.texts.sent[0].itemDetail);
}

TEST_F(StateChanges, ExpressNumberCorrectionRewritesEveryRowOfTheSendNumber) {
    t.add({.orderId = "O1", .state = 2, .expressNum = "OLD"});
    t.add({.orderId = "O2", .state = 40, .expressNum = "OLD"});
    protocol::KV_HandSentExpressNumber_Reply reply;
    EXPECT_EQ("1",
              Call(orders::HandSentExpressNumber,
                   protocol::KV_HandSentExpressNumber_Request{2, "2026-03-05-000", "NEW"}, reply));
    EXPECT_EQ((Rows{{"OLD"}, {"OLD"}}), t.orders({"ExpressNum"}));
    EXPECT_EQ("",
              Call(orders::HandSentExpressNumber,
                   protocol::KV_HandSentExpressNumber_Request{1, "2026-03-05-000", "NEW"}, reply));
    EXPECT_EQ((Rows{{"NEW"}, {"NEW"}}), t.orders({"ExpressNum"}));

    t.sql("DROP TABLE backend_Fennick_Logistics");
    EXPECT_EQ(orders::kExpressNumberFailed,
              Call(orders::HandSentExpressNumber,
                   protocol::KV_HandSentExpressNumber_Request{1, "2026-03-05-000", "NEW"}, reply));
}

TEST_F(StateChanges, ShippedCheckListsEachOrderOnceWithItsFirstShippedRow) {
    t.add({.orderId = "O1", .state = 2, .expressNum = " SF1 ", .expressCompany = "顺丰"});
    t.add({.orderId = "O1", .state = 30, .expressNum = "ZT9", .expressCompany = "中通"});
    t.add({.orderId = "O2", .state = 30});  // no express data: empty texts
    t.add({.orderId = "O3", .state = 1});
    protocol::KV_CheckSentOrder_Reply reply;
    EXPECT_EQ("", Call(orders::CheckSentOrder,
                       protocol::KV_CheckSentOrder_Request{{"O3", "O1", "O2", "O9"}}, reply));
    EXPECT_EQ((Texts{"O1", "O2"}), reply.order_ids);
    EXPECT_EQ((Texts{" SF1 ", ""}), reply.express_numbers);
    EXPECT_EQ((Texts{"顺丰", ""}), reply.express_companies);
}

TEST_F(StateChanges, AddressCompletionRewritesTheSendNumberAndListsTheWaitingParcels) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "O1", .state = 40});
    t.add({.sendNumber = "2026-03-05-001", .orderId = "O2", .userAccount = "acc"});
    t.add({.sendNumber = "2026-03-05-002", .orderId = "O3"});
    protocol::KV_GoodsTable_UpdateWaitforSendOrder_Request r{
        "", "2026-03-05-000", "浙江", "杭州", "西湖", "文三路", "赵六", "135"};
    protocol::KV_GoodsTable_Reply reply;
    EXPECT_EQ("0", Call(orders::UpdateWaitforSendOrder, r, reply));
    EXPECT_EQ((Rows{{"浙江", "杭州", "西湖", "文三路", "赵六", "135"}}),
              t.select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = 'O1'",
                       {"province", "city", "county", "Address", "RealName", "Phone"}));
    ASSERT_EQ(2u, reply.rows.size());
    EXPECT_EQ("O3", reply.rows[0].order_id);
    EXPECT_EQ("acc", reply.rows[1].user_account);
    EXPECT_EQ("杯子套装", reply.rows[1].type_body);

    r.send_number = "";
    protocol::KV_GoodsTable_Reply none;
    EXPECT_EQ(orders::kNoSendNumberToUpdate, Call(orders::UpdateWaitforSendOrder, r, none));
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(StateChanges, ErpShipmentsMarkEveryRowOfTheOrderShipped) {
    t.add({.orderId = "O1", .state = 40});
    t.add({.orderId = "O2"});
    t.add({.orderId = "O3"});
    protocol::KV_ImportErpSend_Request r{"",
                                         {"O1", "O2", "O3"},
                                         {"已发货", "未发货", "已发货"},
                                         {"顺丰", "中通", "圆通"},
                                         {"SF1", "ZT1", "YT1"},
                                         {"苏州", "上海", "不存在"}};
    protocol::KV_ImportErpSend_Reply reply;
    EXPECT_EQ("0", Call(orders::ImportErpSend, r, reply));
    const Rows rows = t.orders({"State", "ExpressCompany", "ExpressNum", "RepertoryID"});
    EXPECT_EQ((Rows{{"2", "顺丰", "SF1", "1"}, {"1", "", "", ""}, {"2", "圆通", "YT1", "0"}}),
              rows);
    EXPECT_EQ(19u, t.orders({"FinallyPrintTime"})[0][0].size());

    r.warehouse_names.pop_back();
    t.sql("UPDATE backend_Fennick_Logistics SET State = 1");
    EXPECT_EQ(orders::kListsDiffer, Call(orders::ImportErpSend, r, reply));
    EXPECT_EQ((Rows{{"1"}, {"1"}, {"1"}}), t.orders({"State"}));
}

TEST_F(StateChanges, ErpShipmentsSkipEmptyOrderIdsAndKeepTheFirstShippingMark) {
    // Reissue orders are stored without an order id.
    t.add({.sendNumber = "2026-03-05-000", .orderId = ""});
    t.add({.sendNumber = "2026-03-05-001", .orderId = ""});
    t.add({.sendNumber = "2026-03-05-002",
           .orderId = "S1",
           .state = 2,
           .printTime = "2026-03-04 09:00:00",
           .repertoryId = 2});
    t.add({.sendNumber = "2026-03-05-003", .orderId = "W1"});
    protocol::KV_ImportErpSend_Request r{"",
                                         {"", " ", "S1", "W1"},
                                         {"已发货", "已发货", "已发货", "已发货"},
                                         {"顺丰", "顺丰", "中通", "圆通"},
                                         {"SF1", "SF2", "ZT1", "YT1"},
                                         {"苏州", "苏州", "苏州", "苏州"}};
    protocol::KV_ImportErpSend_Reply reply;
    reftest::LogLines log;
    EXPECT_EQ("0", Call(orders::ImportErpSend, r, reply));
    const Rows rows = t.orders({"State", "ExpressNum", "RepertoryID", "FinallyPrintTime"});
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"1", "", "", ""}), rows[0]);
    EXPECT_EQ((std::vector<std::string>{"1", "", "", ""}), rows[1]);
    // Shipped again: the new carrier and warehouse, the first mark.
    EXPECT_EQ((std::vector<std::string>{"2", "ZT1", "1", "2026-03-04 09:00:00"}), rows[2]);
    EXPECT_EQ("2", rows[3][0]);
    EXPECT_EQ(ordertest::Today(), rows[3][3].substr(0, 10));
    for (const char* line : {"导入erp已发货订单：第 1 行订单号为空，未导入（快递单号 SF1）",
                             "导入erp已发货订单：第 2 行订单号为空，未导入（快递单号 SF2）"})
        EXPECT_TRUE(log.contains(line)) << line;
}

}  // namespace
