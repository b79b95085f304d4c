// Command 4 against a real database.

#include "RefTestDb.h"
#include "refdata/BaseInformation.h"

namespace {

using reftest::RefTestDb;

class BaseInformation : public ::testing::Test {
protected:
    void SetUp() override { REFTEST_REQUIRE_DB(t); }
    protocol::KV_BaseInformation_Reply Ask(mox::String_T& errorText) {
        protocol::KV_BaseInformation_Reply reply;
        errorText = reftest::PresetOf<protocol::KV_BaseInformation_Request,
                                      protocol::KV_BaseInformation_Reply>();
        refdata::HandleBaseInformation(t.ctx(), protocol::KV_BaseInformation_Request{}, reply,
                                       errorText);
        return reply;
    }
    RefTestDb t;
};

TEST_F(BaseInformation, AnswersAllReferenceDataInItsOrders) {
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, price, sku)
          VALUES ('B', 'Body B', 'real', 'sf', 5, 'S');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('A', 'Body A', 'virtual');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('N', NULL, 'zzz');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('zto', '中通', 1);
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', 0);
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1) VALUES ('T1', 'Meal 1', 'A');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (3, '湖州');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州');
        INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('红', 'Body A');
        INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) VALUES ('海', 'Meal 1');
    )");
    mox::String_T errorText;
    protocol::KV_BaseInformation_Reply reply = Ask(errorText);
    EXPECT_EQ("", errorText);
    ASSERT_EQ(2u, reply.items.size());
    EXPECT_EQ("A", reply.items[0].item_name);
    EXPECT_EQ(-1, reply.items[0].price);
    EXPECT_EQ("S", reply.items[1].sku);
    EXPECT_EQ(std::vector<mox::String_T>({"virtual", "real"}), reply.item_types);
    EXPECT_EQ((std::vector<protocol::ShipperInfo>{{"sf", "顺丰", 0}, {"zto", "中通", 0}}),
              reply.shippers);
    ASSERT_EQ(1u, reply.set_meals.size());
    EXPECT_EQ("1", reply.set_meals[0].item_1_num);
    ASSERT_EQ(2u, reply.warehouses.size());
    EXPECT_EQ("苏州", reply.warehouses[0].repertory_name);
    EXPECT_EQ("Body A", t.refs.GetTaobaoItemBody("红"));  // reloaded, not sent
    EXPECT_EQ("", t.refs.GetHaiXinTradeBody("海"));       // not reloaded

    protocol::KV_BaseInformation_Reply again = Ask(errorText);
    EXPECT_EQ(reply, again);  // rebuilt, not extended
}

TEST_F(BaseInformation, DatabaseDownStillAnswersWithEmptyLists) {
    t.breakDatabase();
    reftest::LogLines log;
    mox::String_T errorText;
    protocol::KV_BaseInformation_Reply reply = Ask(errorText);
    EXPECT_EQ("", errorText);
    EXPECT_TRUE(reply.items.empty());
    EXPECT_TRUE(reply.warehouses.empty());
    EXPECT_TRUE(reply.set_meals.empty());
    EXPECT_EQ(1, log.errorsStartingWith("\t [LoadItem] "));
    EXPECT_EQ(1, log.errorsStartingWith("\t [LoadTaobaoTradeMap] "));
}

}  // namespace
