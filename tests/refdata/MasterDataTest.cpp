// Commands 5 to 8 against a real database.

#include <algorithm>

#include "RefTestDb.h"
#include "refdata/MasterData.h"

namespace {

using reftest::RefTestDb;

class MasterData : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.login(1, 3);
    }

    template <class Req, class Reply>
    mox::String_T Run(void (*handler)(core::CommandContext&, const Req&, Reply&, mox::String_T&),
                      const Req& request, Reply& reply) {
        mox::String_T errorText = "0";
        handler(t.ctx(), request, reply, errorText);
        return errorText;
    }
    mox::String_T Goods(protocol::KV_ReadGoodsTable_Request r,
                        protocol::KV_ReadGoodsTable_Reply* out = nullptr) {
        protocol::KV_ReadGoodsTable_Reply reply;
        if (!r.user_id)
            r.user_id = 1;
        auto e = Run(&refdata::HandleGoodsTable, r, reply);
        if (out)
            *out = reply;
        return e;
    }

    RefTestDb t;
};

protocol::KV_ReadGoodsTable_Request Item(int op, const char* name, const char* body,
                                         const char* shipper, int price) {
    protocol::KV_ReadGoodsTable_Request r;
    r.operation = op;
    r.item_name = name;
    r.item_body = body;
    r.item_type = "real";
    r.shipper = shipper;
    r.price = price;
    return r;
}

TEST_F(MasterData, OnlyAuthorityThreeOrMoreOverThisConnectionIsAdmitted) {
    t.login(2, 2);
    t.login(4, 9);
    t.users.AddLoggedInUser(5, 3, 0, reftest::kConnection + 1);
    struct Case {
        int32_t uid;
        const char* expected;
    } cases[] = {{1, "0"}, {4, "0"}, {2, "1"}, {5, "1"}, {77, "1"}};
    for (const Case& c : cases) {
        protocol::KV_ReadGoodsTable_Request goods;
        goods.user_id = c.uid;
        goods.operation = 1;
        protocol::KV_ReadGoodsTable_Reply goodsReply;
        EXPECT_EQ(c.expected, Run(&refdata::HandleGoodsTable, goods, goodsReply)) << c.uid;
        protocol::KV_ReadChannelTable_Request channel;
        channel.user_id = c.uid;
        channel.operation = 1;
        protocol::KV_ReadChannelTable_Reply channelReply;
        EXPECT_EQ(c.expected, Run(&refdata::HandleChannelTable, channel, channelReply)) << c.uid;
        protocol::KV_ReadSetMealTable_Request meal;
        meal.user_id = c.uid;
        meal.operation = 1;
        protocol::KV_ReadSetMealTable_Reply mealReply;
        EXPECT_EQ(c.expected, Run(&refdata::HandleSetMealTable, meal, mealReply)) << c.uid;
        protocol::KV_ReadRepertory_Request store;
        store.user_id = c.uid;
        store.operation = 1;
        protocol::KV_ReadRepertory_Reply storeReply;
        EXPECT_EQ(c.expected, Run(&refdata::HandleRepertoryTable, store, storeReply)) << c.uid;
    }
}

TEST_F(MasterData, ItemInsertTestsTheCacheAsLastLoaded) {
    t.sql(
        "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', "
        "1)");
    // The insert below takes its shipper body from this cache, which is how 顺丰 gets into the
    // stored row without being in the request.
    t.refs.LoadShipper(*t.db);
    EXPECT_EQ("request", Goods(Item(3, "A", "Body A", "sf", 5)));
    // Not reloaded since: the test passes and the table's key refuses.
    mox::String_T again = Goods(Item(3, "A", "Body A", "sf", 5));
    // The refusal now comes from the database, so its wording is not fixed here; it is only
    // required to differ from success and to leave out the statement.
    EXPECT_NE("request", again);
    EXPECT_EQ(std::string::npos, std::string(again).find("INSERT INTO")) << again;
    t.refs.LoadItem(*t.db);
    // The body differs from the stored one, so the duplicate test goes by item name alone.
    EXPECT_EQ("物料[A]已存在", Goods(Item(3, "A", "Other", "sf", 5)));
    auto rows = t.select("SELECT * FROM user_malls_itemlist_tab",
                         {"item_name", "item_body", "shipper_body", "price"});
    // Neither refused insert changed the row: it still has Body A and price 5.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"A", "Body A", "顺丰", "5"}}), rows);
}

TEST_F(MasterData, ItemUpdateTakesTheShipperBodyFromTheCache) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', 1);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, shipper, shipper_body)
          VALUES ('A', 'a', 'sf', '顺丰');
    )");
    EXPECT_EQ("request", Goods(Item(2, "A", "New A", "sf", 8)));  // shipper cache never loaded
    // The row held 顺丰 before. The lookup in the empty cache gave "", and the update wrote that
    // over it, so an update can lose a shipper body as well as set one.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"New A", "sf", "", "8"}}),
              t.select("SELECT * FROM user_malls_itemlist_tab",
                       {"item_body", "shipper", "shipper_body", "price"}));
    t.refs.LoadShipper(*t.db);
    // The same request repairs the row once the cache is loaded.
    EXPECT_EQ("request", Goods(Item(2, "A", "New A", "sf", 8)));
    EXPECT_EQ("顺丰", t.select("SELECT * FROM user_malls_itemlist_tab", {"shipper_body"})[0][0]);
}

TEST_F(MasterData, ItemListingKeepsOneEntryPerRowInEveryList) {
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, shipper_body, price)
          VALUES ('A', 'a', 'real', 'sf', '顺丰', 3);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, shipper_body, price)
          VALUES ('B', 'b', NULL, 'sf', '', NULL);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, shipper_body, price)
          VALUES ('C', NULL, 'virtual', NULL, '中通', 4);
    )");
    protocol::KV_ReadGoodsTable_Reply reply;
    EXPECT_EQ("0", Goods(Item(1, "", "", "", 0), &reply));
    // A NULL or empty cell holds its row's place with "" (0), so every list
    // has one entry per row and entry i of each belongs to row i. Where the
    // database puts the NULL type differs, so the rows are compared sorted.
    const std::size_t n = reply.item_names.size();
    ASSERT_EQ(3u, n);
    for (std::size_t size :
         {reply.item_bodies.size(), reply.item_types.size(), reply.shippers.size(),
          reply.shipper_bodies.size(), reply.flags.size(), reply.prices.size()})
        EXPECT_EQ(n, size);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < n && i < reply.prices.size() && i < reply.flags.size(); ++i)
        rows.push_back(reply.item_names[i] + "|" + reply.item_bodies[i] + "|" +
                       reply.item_types[i] + "|" + reply.shippers[i] + "|" +
                       reply.shipper_bodies[i] + "|" + std::to_string(reply.flags[i]) + "|" +
                       std::to_string(reply.prices[i]));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(
        (std::vector<std::string>{"A|a|real|sf|顺丰|1|3", "B|b||sf||1|0", "C||virtual||中通|1|4"}),
        rows);
}

// The steps of docs/refdata.md: a channel added by command 6 is not in the
// shipper cache yet, so the item added next stores an empty shipper body.
// Its row still has its place in shipper_bodies.
TEST_F(MasterData, ItemAddedAfterANewChannelStaysAligned) {
    protocol::KV_ReadChannelTable_Request channel;
    channel.user_id = 1;
    channel.operation = 3;
    channel.shipper = "sf";
    channel.shipper_body = "顺丰";
    channel.able = 1;
    protocol::KV_ReadChannelTable_Reply channelReply;
    EXPECT_EQ("request", Run(&refdata::HandleChannelTable, channel, channelReply));
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, shipper_body, price)
          VALUES ('MUG', '马克杯', 'virtual', 'zto', '中通', 12);
    )");
    EXPECT_EQ("request", Goods(Item(3, "CUP-RED", "红色杯", "sf", 30)));
    protocol::KV_ReadGoodsTable_Reply reply;
    EXPECT_EQ("0", Goods(Item(1, "", "", "", 0), &reply));
    EXPECT_EQ(std::vector<mox::String_T>({"MUG", "CUP-RED"}), reply.item_names);  // type desc
    EXPECT_EQ(std::vector<mox::String_T>({"中通", ""}), reply.shipper_bodies);
    EXPECT_EQ(std::vector<int32_t>({12, 30}), reply.prices);
}

TEST_F(MasterData, UnknownOperationsWriteNothing) {
    for (int op : {0, 4, -1}) {
        EXPECT_EQ(mox::String_T::printf("不支持的操作类型[%d]", op),
                  Goods(Item(op, "A", "a", "", 1)));
        protocol::KV_ReadChannelTable_Request channel;
        channel.user_id = 1;
        channel.operation = op;
        channel.shipper = "sf";
        protocol::KV_ReadChannelTable_Reply reply;
        EXPECT_NE("0", Run(&refdata::HandleChannelTable, channel, reply));
    }
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM user_malls_itemlist_tab"));
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_Shipper"));
}

TEST_F(MasterData, ChannelsInsertUpdateAndList) {
    auto channel = [&](int op, const char* shipper, const char* body, int able,
                       protocol::KV_ReadChannelTable_Reply* out = nullptr) {
        protocol::KV_ReadChannelTable_Request r;
        r.user_id = 1;
        r.operation = op;
        r.shipper = shipper;
        r.shipper_body = body;
        r.able = able;
        protocol::KV_ReadChannelTable_Reply reply;
        auto e = Run(&refdata::HandleChannelTable, r, reply);
        if (out)
            *out = reply;
        return e;
    };
    EXPECT_EQ("request", channel(3, "sf", "顺丰", 1));
    EXPECT_EQ("request", channel(2, "sf", "顺丰速运", 0));
    t.refs.LoadShipper(*t.db);
    EXPECT_EQ("渠道[sf]已存在", channel(3, "sf", "x", 1));
    protocol::KV_ReadChannelTable_Reply reply;
    EXPECT_EQ("0", channel(1, "", "", 0, &reply));
    EXPECT_EQ(std::vector<mox::String_T>({"sf"}), reply.shippers);
    EXPECT_EQ(std::vector<mox::String_T>({"顺丰速运"}), reply.shipper_bodies);
    EXPECT_EQ(std::vector<int32_t>({0}), reply.able_values);
}

TEST_F(MasterData, SetMealsReloadItemsButTestTheSetMealMapAsLastLoaded) {
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('A', 'a')");
    protocol::KV_ReadSetMealTable_Request r;
    r.user_id = 1;
    r.operation = 3;
    r.trade_name = "T2";
    r.trade_body = "Meal 2";
    r.price = "19.5";
    r.valid = 1;
    r.item_1 = "A";
    r.item_1_num = "2";
    protocol::KV_ReadSetMealTable_Reply reply;
    EXPECT_EQ("request", Run(&refdata::HandleSetMealTable, r, reply));
    EXPECT_EQ("a", t.refs.GetItemBodyByName("A"));   // reloaded by the command
    EXPECT_EQ("", t.refs.GetTradeBodyByName("T2"));  // not reloaded
    t.refs.LoadTradeInformation(*t.db);
    EXPECT_EQ("商品[T2]已存在", Run(&refdata::HandleSetMealTable, r, reply));

    r.operation = 2;
    r.trade_body = "Meal 2b";
    EXPECT_EQ("request", Run(&refdata::HandleSetMealTable, r, reply));
    r.operation = 3;
    r.trade_name = "T1";
    r.trade_body = "Meal 1";
    t.refs.LoadTradeInformation(*t.db);
    EXPECT_EQ("request", Run(&refdata::HandleSetMealTable, r, reply));

    r.operation = 1;
    protocol::KV_ReadSetMealTable_Reply list;
    EXPECT_EQ("0", Run(&refdata::HandleSetMealTable, r, list));
    EXPECT_EQ(std::vector<mox::String_T>({"T1", "T2"}), list.trade_names);
    EXPECT_EQ(std::vector<mox::String_T>({"Meal 1", "Meal 2b"}), list.trade_bodies);
    EXPECT_EQ(std::vector<mox::String_T>({"19.5", "19.5"}), list.prices);
    EXPECT_EQ(std::vector<mox::String_T>({"2", "2"}), list.item_1_nums);
    EXPECT_EQ(std::vector<int32_t>({1, 1}), list.valid_values);
    EXPECT_EQ(std::vector<mox::String_T>({"", ""}), list.item_2_names);  // NULL cells
}

TEST_F(MasterData, WarehouseAddressesUpdateThenListing) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (2, '上海');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州');
    )");
    protocol::KV_ReadRepertory_Request r;
    r.user_id = 1;
    r.operation = 2;
    r.repertory_name = "苏州";
    r.express_address_1 = "江苏";
    r.express_phone = "0512";
    protocol::KV_ReadRepertory_Reply reply;
    EXPECT_EQ("0", Run(&refdata::HandleRepertoryTable, r, reply));
    ASSERT_EQ(2u, reply.warehouses.size());
    EXPECT_EQ("1", reply.warehouses[0].repertory_id);
    EXPECT_EQ("江苏", reply.warehouses[0].express_address_1);
    EXPECT_EQ("0512", reply.warehouses[0].express_phone);
    EXPECT_EQ("上海", reply.warehouses[1].repertory_name);

    // A name that does not exist and a listing change nothing.
    for (int op : {2, 1}) {
        r.operation = op;
        r.repertory_name = op == 2 ? "杭州" : "上海";
        protocol::KV_ReadRepertory_Reply again;
        EXPECT_EQ("0", Run(&refdata::HandleRepertoryTable, r, again));
        EXPECT_EQ(reply.warehouses, again.warehouses);
    }
}

TEST_F(MasterData, FailedWarehouseUpdateIsReportedWithTheListing) {
    t.keyless("backend_Fennick_Repertory",
              "RepertoryID INTEGER, RepertoryName TEXT, ExpressAddress_1 TEXT, "
              "ExpressAddress_2 TEXT, ExpressAddress_3 TEXT, ExpressAddressInfo TEXT, "
              "ExpressPhone TEXT CHECK (ExpressPhone IS NULL OR ExpressPhone <> 'bad')");
    t.sql("INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州')");
    reftest::LogLines log;
    protocol::KV_ReadRepertory_Request r;
    r.user_id = 1;
    r.operation = 2;
    r.repertory_name = "苏州";
    r.express_phone = "bad";
    protocol::KV_ReadRepertory_Reply reply;
    mox::String_T e = Run(&refdata::HandleRepertoryTable, r, reply);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(std::string::npos, std::string(e).find("UPDATE backend_Fennick_Repertory")) << e;
    EXPECT_EQ(1, log.errorsStartingWith("\t [LoadRepertoryTable] "));
    ASSERT_EQ(1u, reply.warehouses.size());
    EXPECT_EQ("", reply.warehouses[0].express_phone);
}

TEST_F(MasterData, DatabaseDownRefusesMaintenance) {
    t.breakDatabase();
    EXPECT_EQ("数据库连接失败", Goods(Item(3, "A", "a", "", 1)));
    protocol::KV_ReadRepertory_Request r;
    r.user_id = 1;
    r.operation = 2;
    protocol::KV_ReadRepertory_Reply reply;
    EXPECT_EQ("数据库连接失败", Run(&refdata::HandleRepertoryTable, r, reply));
    EXPECT_TRUE(reply.warehouses.empty());
}

TEST_F(MasterData, FailedListingReportsTheDatabaseMessage) {
    t.sql("DROP TABLE backend_Fennick_Shipper");
    reftest::LogLines log;
    protocol::KV_ReadChannelTable_Request r;
    r.user_id = 1;
    r.operation = 1;
    protocol::KV_ReadChannelTable_Reply reply;
    mox::String_T e = Run(&refdata::HandleChannelTable, r, reply);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(std::string::npos, std::string(e).find("SELECT")) << e;
    EXPECT_EQ(1, log.errorsStartingWith("\t [E_KV_ChannelTable] "));
    EXPECT_TRUE(log.contains("SELECT shipper, shipper_body, Able FROM backend_Fennick_Shipper"));
}

}  // namespace
