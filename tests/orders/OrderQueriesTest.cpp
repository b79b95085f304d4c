// Commands 16, 17, 18 and 23 against a real database.

#include "OrderTestDb.h"
#include "orders/OrderQueries.h"

namespace {

using ordertest::Order;
using Texts = std::vector<mox::String_T>;

class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        // OrderTestDb's constructor inserts nothing when no database is available, so this check
        // has to come before the logins and the test bodies that rely on its rows.
        REFTEST_REQUIRE_DB(t);
        t.login(1, 3);
        t.login(2, 2);
    }

    using Listing = void (*)(core::CommandContext&, const protocol::KV_GoodsTable_Request&,
                             protocol::KV_GoodsTable_Reply&, mox::String_T&);
    mox::String_T List(Listing fn, protocol::KV_GoodsTable_Request r,
                       protocol::KV_GoodsTable_Reply& reply) {
        mox::String_T errorText = "0";
        fn(t.ctx(), r, reply, errorText);
        return errorText;
    }
    static Texts OrderIds(const protocol::KV_GoodsTable_Reply& reply) {
        Texts ids;
        for (const auto& row : reply.rows) ids.push_back(row.order_id);
        return ids;
    }
    static protocol::KV_GoodsTable_Request Dates(const char* from, const char* to) {
        protocol::KV_GoodsTable_Request r;
        r.user_id = 1;
        r.date_from = from;
        r.date_to = to;
        return r;
    }

    ordertest::OrderTestDb t;
};

TEST_F(Queries, WaitingListsStatesOneThenZeroNewestFirstWithTheirDisplayTexts) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "W1", .userAccount = "acc"});
    t.add({.sendNumber = "2026-03-05-001", .orderId = "W2", .state = 0});
    t.add({.sendNumber = "2026-03-05-002", .orderId = "W3"});
    t.add({.sendNumber = "2026-03-05-003", .orderId = "S1", .state = 2});
    t.add({.sendNumber = "2026-03-05-004", .orderId = "D1", .state = 40});
    protocol::KV_GoodsTable_Reply reply;
    EXPECT_EQ("0", List(orders::ReadWaitForSend, {}, reply));
    EXPECT_EQ((Texts{"W3", "W1", "W2"}), OrderIds(reply));
    const protocol::WaitForSendInfo& w1 = reply.rows[1];
    EXPECT_EQ("杯子套装", w1.type_body);
    EXPECT_EQ("海信", w1.shipper_body);
    EXPECT_EQ("acc", w1.user_account);
    EXPECT_EQ("1", w1.state);
    EXPECT_EQ("5900", w1.price);
    EXPECT_EQ("2026-03-05 10:00:00", w1.create_date);
    EXPECT_EQ("", w1.repertory_name);           // not a field of this listing
    EXPECT_EQ("", reply.rows[0].user_account);  // NULL

    protocol::KV_GoodsTable_Request byAccount;
    byAccount.account_or_phone = "acc";
    protocol::KV_GoodsTable_Reply one;
    List(orders::ReadWaitForSend, byAccount, one);
    EXPECT_EQ((Texts{"W1"}), OrderIds(one));
}

TEST_F(Queries, DateRangesIncludeTheEndDayUpToButNotTheNextMidnight) {
    t.add({.orderId = "A", .createDate = "2026-03-04 23:59:59"});
    t.add({.orderId = "B", .createDate = "2026-03-05 00:00:00"});
    t.add({.orderId = "C", .createDate = "2026-03-06 23:59:59"});
    t.add({.orderId = "D", .createDate = "2026-03-07 00:00:00"});
    struct Case {
        const char* from;
        const char* to;
        Texts ids;
    } cases[] = {
        {"2026-03-05", "2026-03-06", {"B", "C"}},
        {"2026/3/5", "2026/3/6", {"B", "C"}},      // the forms clients send
        {"2026-03-05", "", {"A", "B", "C", "D"}},  // one bound alone does not filter
        // The last day counts whole whatever time of day the end carries.
        {"2026-03-05 00:00:01", "2026-03-06 12:00:00", {"C"}},
    };
    for (const Case& c : cases) {
        for (auto fn : {orders::ReadWaitForSend, orders::ReadThirdSent}) {
            if (fn == orders::ReadThirdSent)
                t.sql("UPDATE backend_Fennick_Logistics SET State = 30");
            protocol::KV_GoodsTable_Reply reply;
            EXPECT_EQ("0", List(fn, Dates(c.from, c.to), reply));
            Texts ids = OrderIds(reply);
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(c.ids, ids) << c.from << " .. " << c.to;
            t.sql("UPDATE backend_Fennick_Logistics SET State = 1");
        }
    }
}

TEST_F(Queries, ADateThatIsNotOneIsRefusedWithoutRows) {
    t.add({.orderId = "W1"});
    t.add({.orderId = "S1", .state = 2, .printTime = "2026-03-05 11:00:00"});
    t.add({.orderId = "T1", .state = 30});
    t.add({.orderId = "D1", .state = 40});
    struct Case {
        const char* from;
        const char* to;
        const char* error;  // nullptr: listed
    } cases[] = {
        {"2024-13-05", "2026-03-06", "日期格式错误[2024-13-05]"},  // the start too
        {"2026-03-01", "2026-02-30", "日期格式错误[2026-02-30]"},
        {"昨天", "", "日期格式错误[昨天]"},  // alone, where no range applies
        {"", "2026-3-32", "日期格式错误[2026-3-32]"},
        {"2026/3/1", "2026-03-06 12:00", nullptr},
    };
    for (const Case& c : cases) {
        for (Listing fn : {orders::ReadWaitForSend, orders::ReadSent, orders::ReadThirdSent}) {
            protocol::KV_GoodsTable_Reply reply;
            EXPECT_EQ(c.error ? c.error : "0", List(fn, Dates(c.from, c.to), reply)) << c.from;
            EXPECT_EQ(c.error ? 0u : 1u, reply.rows.size()) << c.from << " .. " << c.to;
        }
        protocol::KV_ReadDropGoods_Reply dropped;
        mox::String_T errorText = "0";
        orders::ReadDropGoods(t.ctx(), {1, c.from, c.to}, dropped, errorText);
        EXPECT_EQ(c.error ? c.error : "0", errorText);
        EXPECT_EQ(c.error ? 0u : 1u, dropped.order_ids.size()) << c.from << " .. " << c.to;
    }
}

TEST_F(Queries, ShippedListNeedsAuthorityAndTakesOnlyFullSendNumbers) {
    t.add({.sendNumber = "2026-03-05-000",
           .orderId = "S1",
           .state = 2,
           .printTime = "2026-03-05 10:00:00",
           .repertoryId = 2});
    t.add({.sendNumber = "2026-03-05-001",
           .orderId = "S2",
           .state = 2,
           .shipper = "sf",
           .phone = "139",
           .printTime = "2026-03-06 10:00:00",
           .userAccount = "acc"});
    t.add({.sendNumber = "2026-03-05-002", .orderId = "W1", .printTime = "2026-03-06 11:00:00"});
    struct Case {
        const char* sendNumber;
        const char* phone;
        const char* shipper;
        Texts ids;
    } cases[] = {
        {"", "", "", {"S2", "S1"}},  // the latest shipping mark first
        {"2026-03-05-000", "", "", {"S1"}},
        {"2026-03-05-00", "", "", {}},    // 13 characters
        {"2026-03-05-0000", "", "", {}},  // 15 characters
        {"", "139", "", {"S2"}},
        {"", "", "haixin", {"S1"}},
    };
    for (const Case& c : cases) {
        protocol::KV_GoodsTable_Request r;
        r.user_id = 1;
        r.send_number = c.sendNumber;
        r.account_or_phone = c.phone;
        r.shipper = c.shipper;
        protocol::KV_GoodsTable_Reply reply;
        EXPECT_EQ("0", List(orders::ReadSent, r, reply));
        EXPECT_EQ(c.ids, OrderIds(reply)) << c.sendNumber << c.phone << c.shipper;
    }
    protocol::KV_GoodsTable_Request all;
    all.user_id = 1;
    protocol::KV_GoodsTable_Reply reply;
    List(orders::ReadSent, all, reply);
    ASSERT_EQ(2u, reply.rows.size());
    EXPECT_EQ("", reply.rows[0].user_account);  // not a field of this listing
    EXPECT_EQ("", reply.rows[0].repertory_id);
    EXPECT_EQ("无仓库类型", reply.rows[0].repertory_name);
    EXPECT_EQ("2", reply.rows[1].repertory_id);
    EXPECT_EQ("上海", reply.rows[1].repertory_name);
    EXPECT_EQ("2026-03-05 10:00:00", reply.rows[1].finally_print_time);

    // Strictly after the start: a mark exactly at it is not listed.
    protocol::KV_GoodsTable_Reply strict;
    auto r = Dates("2026-03-05 10:00:00", "2026-03-06");
    List(orders::ReadSent, r, strict);
    EXPECT_EQ((Texts{"S2"}), OrderIds(strict));

    protocol::KV_GoodsTable_Reply refused;
    r.user_id = 2;
    EXPECT_EQ("1", List(orders::ReadSent, r, refused));
    EXPECT_TRUE(refused.rows.empty());
}

TEST_F(Queries, ThirdPartyListIsBySendNumberDescending) {
    t.add({.sendNumber = "2026-03-05-001", .orderId = "T1", .state = 30});
    t.add({.sendNumber = "2026-03-05-002", .orderId = "T2", .state = 30});
    t.add({.sendNumber = "2026-03-05-003", .orderId = "W1"});
    protocol::KV_GoodsTable_Reply reply;
    EXPECT_EQ("0", List(orders::ReadThirdSent, {}, reply));
    EXPECT_EQ((Texts{"T2", "T1"}), OrderIds(reply));
}

TEST_F(Queries, DroppedListKeepsItsColumnListsAligned) {
    t.add({.sendNumber = "2026-03-05-000", .orderId = "D1", .state = 40});
    t.add({.sendNumber = "2026-03-05-001",
           .orderId = "D2",
           .state = 40,
           .shipper = nullptr,
           .type = nullptr,
           .realName = nullptr});
    t.add({.sendNumber = "2026-03-05-002", .orderId = "W1"});
    protocol::KV_ReadDropGoods_Request r{1, "", ""};
    protocol::KV_ReadDropGoods_Reply reply;
    mox::String_T errorText = "0";
    orders::ReadDropGoods(t.ctx(), r, reply, errorText);
    EXPECT_EQ("0", errorText);
    Texts ids = reply.order_ids;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((Texts{"D1", "D2"}), ids);
    const std::size_t d2 = reply.order_ids[0] == "D2" ? 0 : 1;
    for (const Texts* list :
         {&reply.send_numbers, &reply.type_bodies, &reply.real_names, &reply.phones,
          &reply.addresses, &reply.shipper_bodies, &reply.row_markers})
        EXPECT_EQ(2u, list->size());
    EXPECT_EQ("", reply.real_names[d2]);
    EXPECT_EQ("", reply.type_bodies[d2]);
    EXPECT_EQ("", reply.shipper_bodies[d2]);
    EXPECT_EQ("杯子套装", reply.type_bodies[1 - d2]);
    EXPECT_EQ("海信", reply.shipper_bodies[1 - d2]);

    protocol::KV_ReadDropGoods_Reply refused;
    errorText = "0";
    orders::ReadDropGoods(t.ctx(), {2, "", ""}, refused, errorText);
    EXPECT_EQ("1", errorText);
}

}  // namespace
