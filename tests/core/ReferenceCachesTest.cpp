// Loaders and lookups of the reference caches against a real database.

#include "RefTestDb.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"

namespace {

using reftest::RefTestDb;

class Caches : public ::testing::Test {
protected:
    void SetUp() override { REFTEST_REQUIRE_DB(t); }
    RefTestDb t;
    core::ReferenceCaches& refs = t.refs;
    db::Ostrel_QueryFromDB& db() { return *t.db; }
};

TEST_F(Caches, ItemRowsLastRowWinsAndNullBodiesAreLeftOut) {
    t.keyless("user_malls_itemlist_tab",
              "item_name TEXT, item_body TEXT, item_type TEXT, shipper TEXT, shipper_body TEXT, "
              "price INTEGER, sku TEXT");
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, price, sku)
          VALUES ('A', 'Body A1', 'x', 'sf', 12, 'S1');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, price)
          VALUES ('A', 'Body A2', 'y', 'sf', NULL);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('B', NULL, 'z');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES (NULL, 'Body N', 'w');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price)
          VALUES ('  C  ', ' Body C ', 'v', 7);
    )");
    refs.LoadItem(db());
    refs.LoadItem(db());  // a reload rebuilds, it does not extend
    // item_type descending: y (A2), x (A1), v (C); the row read later wins.
    EXPECT_EQ(std::vector<mox::String_T>({"y", "x", "v"}), refs.itemTypes());
    ASSERT_EQ(2u, refs.items().size());
    const protocol::ItemInfo& a = refs.items().at("A");
    EXPECT_EQ("Body A1", a.item_body);
    EXPECT_EQ(12, a.price);
    EXPECT_EQ("S1", a.sku);
    EXPECT_EQ("Body C", refs.items().at("C").item_body);  // texts are trimmed

    EXPECT_EQ("Body C", refs.GetItemBodyByName("C"));
    EXPECT_EQ("", refs.GetItemBodyByName("B"));
    EXPECT_EQ("A", refs.GetItemNameByBody("Body A1"));
    EXPECT_EQ("", refs.GetItemNameByBody("Body A2"));  // replaced by the later row
    EXPECT_EQ("", refs.GetItemNameByBody("Body N"));
}

TEST_F(Caches, ItemPriceDefaultsToMinusOne) {
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('A', 'a')");
    // The row names no price; -1 keeps that apart from an item that costs 0.
    refs.LoadItem(db());
    EXPECT_EQ(-1, refs.items().at("A").price);
}

TEST_F(Caches, ShippersSharingABodyGiveTheSmallestName) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('zto', '快递', 1);
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '快递', 0);
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('ems', NULL, 0);
    )");
    refs.LoadShipper(db());
    // The row with Able 0 is kept, so that column does not filter the load; 'ems' is missing
    // because its body is NULL.
    EXPECT_EQ(2u, refs.shippers().size());
    // Both shippers carry this body, and 'sf' sorts before 'zto'.
    EXPECT_EQ("sf", refs.GetShipperNameByBody("快递"));
    EXPECT_EQ("快递", refs.GetShipperBodyByName("zto"));
    EXPECT_EQ("", refs.GetShipperBodyByName("ems"));
}

TEST_F(Caches, SetMealsKeepEveryRowInTheListAndDefaults) {
    t.keyless("user_malls_tradelist_tab",
              "trade_name TEXT, trade_body TEXT, trade_type TEXT, Valid INTEGER, item_1 TEXT, "
              "item_2 TEXT, item_3 TEXT, price TEXT, item_1_num TEXT, item_2_num TEXT, "
              "item_3_num TEXT, sku TEXT");
    t.sql(R"(
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, trade_type, Valid, item_1, item_2,
          item_3, price, item_1_num, item_2_num, item_3_num, sku)
          VALUES ('T1', 'Meal 1', 'k', 1, 'A', 'B', 'A', '99', '2', '3', '4', 'S');
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_2) VALUES ('T2', 'Meal 2', 'A');
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1) VALUES (NULL, 'Meal 3', 'B');
    )");
    refs.LoadTradeInformation(db());
    ASSERT_EQ(3u, refs.trades().size());
    EXPECT_EQ(2u, refs.tradeMap().size());

    protocol::TradeInfo t2 = refs.GetTradeByName("T2");
    EXPECT_EQ("Meal 2", t2.trade_body);
    EXPECT_EQ("0", t2.price);
    EXPECT_EQ("1", t2.item_1_num);
    EXPECT_EQ("1", t2.item_3_num);
    EXPECT_EQ(0, t2.valid);
    EXPECT_EQ(1, refs.GetTradeByName("T1").valid);
    EXPECT_EQ("4", refs.GetTradeByName("T1").item_3_num);
    // The nameless row is found by the empty name, and only in the list.
    EXPECT_EQ("Meal 3", refs.GetTradeByName("").trade_body);
    EXPECT_EQ("", refs.GetTradeNameByBody("Meal 3"));
    EXPECT_EQ(protocol::TradeInfo{}, refs.GetTradeByName("nope"));

    EXPECT_EQ(std::vector<mox::String_T>({"T1", "T2"}), refs.GetTradesContainingItem("A"));
    EXPECT_EQ(std::vector<mox::String_T>({"T1", ""}), refs.GetTradesContainingItem("B"));
    EXPECT_EQ("T1", refs.GetTradeNameByBody("Meal 1"));
    EXPECT_EQ("Meal 2", refs.GetTradeBodyByName("T2"));
}

TEST_F(Caches, WarehouseZeroIsAlwaysNoWarehouse) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName, ExpressPhone) VALUES (0, '零号', '1');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (2, '上海');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (3, '上海');
    )");
    refs.LoadRepertoryTable(db());
    EXPECT_EQ(4u, refs.repertories().size());
    protocol::RepertoryInfo none = refs.GetRepertoryById(0);
    EXPECT_EQ("无仓库类型", none.repertory_name);
    EXPECT_EQ("", none.express_phone);
    EXPECT_EQ("苏州", refs.GetRepertoryById(1).repertory_name);
    EXPECT_EQ("1", refs.GetRepertoryById(1).repertory_id);
    EXPECT_EQ(protocol::RepertoryInfo{}, refs.GetRepertoryById(9));
    EXPECT_EQ(2, refs.GetRepertoryIdByName("上海"));  // smallest id wins
    EXPECT_EQ(0, refs.GetRepertoryIdByName("杭州"));
}

TEST_F(Caches, WarehouseWithoutIdIsStoredUnderZero) {
    // The id column is TEXT here so that it can hold NULL, 'abc' and ' 2 '.
    t.keyless("backend_Fennick_Repertory",
              "RepertoryID TEXT, RepertoryName TEXT, ExpressAddress_1 TEXT, ExpressAddress_2 TEXT, "
              "ExpressAddress_3 TEXT, ExpressPhone TEXT, ExpressAddressInfo TEXT");
    t.sql(R"(
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (NULL, '无号');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES ('abc', '乱号');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (' 2 ', '二号');
    )");
    refs.LoadRepertoryTable(db());
    // NULL and 'abc' both end up under 0 and share one entry, while ' 2 ' is read as 2 despite its
    // blanks: three rows, two entries.
    ASSERT_EQ(2u, refs.repertories().size());
    // Read from the map itself, because GetRepertoryById answers 0 with its fixed entry and would
    // hide the stored row.
    EXPECT_EQ("乱号", refs.repertories().at(0).repertory_name);  // the later of the two under 0
    EXPECT_EQ("二号", refs.GetRepertoryById(2).repertory_name);
    EXPECT_EQ(0, refs.GetRepertoryIdByName("乱号"));
}

TEST_F(Caches, MappingMapsAreNeverEmptied) {
    t.sql(R"(
        INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('红色', 'Body A');
        INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) VALUES ('海信1', 'Meal 1');
        INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) VALUES ('海信0', 'Meal 1');
    )");
    refs.LoadTaobaoTradeMap(db());
    refs.LoadHaiXinTradeMap(db());
    // Renames the only row, so after the reload the old key exists in the cache alone. Finding
    // both keys shows that a load adds to this map without clearing it.
    t.sql("UPDATE backend_Fennick_TaobaoMappingTab SET Taobao_Body = '深红'");
    refs.LoadTaobaoTradeMap(db());
    EXPECT_EQ("Body A", refs.GetTaobaoItemBody("红色"));
    EXPECT_EQ("Body A", refs.GetTaobaoItemBody("深红"));
    EXPECT_EQ("Meal 1", refs.GetHaiXinTradeBody("海信1"));
    // Two bodies lead to 'Meal 1'; the reverse lookup gives the one that sorts first.
    EXPECT_EQ("海信0", refs.GetHaiXinBodyByTradeBody("Meal 1"));
}

// A load that reads the rows of the last complete load keeps the cache; any
// change in the rows, and any failed load in between, builds it again.
TEST_F(Caches, SameRowsKeepTheCacheAndEveryChangeOrFailureRebuildsIt) {
    t.sql("INSERT INTO backend_Fennick_Shipper (shipper, shipper_body) VALUES ('sf', '顺丰')");
    refs.LoadShipper(db());
    ASSERT_EQ("顺丰", refs.GetShipperBodyByName("sf"));
    // The address of the first entry tells a kept cache from a rebuilt one, since the contents
    // would be equal either way. It is only compared and never followed, as a rebuild may leave it
    // dangling.
    const auto* kept = &*refs.shippers().begin();
    refs.LoadShipper(db());
    EXPECT_EQ(kept, &*refs.shippers().begin());  // not rebuilt

    // The same length, one byte different; then NULL in place of a text.
    t.sql("UPDATE backend_Fennick_Shipper SET shipper_body = '中通'");
    // Both names take six bytes in UTF-8, so a comparison of lengths alone would miss this change.
    refs.LoadShipper(db());
    EXPECT_EQ("中通", refs.GetShipperBodyByName("sf"));
    t.sql("UPDATE backend_Fennick_Shipper SET shipper_body = NULL");
    refs.LoadShipper(db());
    // A shipper without a body is left out, so the only row disappears from the cache.
    EXPECT_TRUE(refs.shippers().empty());

    // Back to the rows of an earlier load after a failed one: rebuilt, not
    // left as the failure left it.
    t.sql("UPDATE backend_Fennick_Shipper SET shipper_body = '顺丰'");
    refs.LoadShipper(db());
    // With the table gone under this name the next load fails, while the rows themselves stay
    // intact for the rename back.
    t.sql("ALTER TABLE backend_Fennick_Shipper RENAME TO shipper_away");
    mox::Log::setObserver([](mox::Log::Level, const std::string&) {});
    refs.LoadShipper(db());
    mox::Log::setObserver({});
    EXPECT_TRUE(refs.shippers().empty());
    t.sql("ALTER TABLE shipper_away RENAME TO backend_Fennick_Shipper");
    // The rows equal those of the last complete load, whose cache the failure has since emptied.
    // If the failed load did not void that comparison, this load would keep the empty cache.
    refs.LoadShipper(db());
    EXPECT_EQ("顺丰", refs.GetShipperBodyByName("sf"));
}

TEST_F(Caches, FailedLoadsAreLoggedAndKeepWhatTheyHad) {
    t.sql(R"(
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body) VALUES ('sf', '顺丰');
        INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('红色', 'Body A');
    )");
    refs.LoadShipper(db());
    refs.LoadTaobaoTradeMap(db());
    t.sql("DROP TABLE backend_Fennick_Shipper; DROP TABLE backend_Fennick_TaobaoMappingTab");
    std::vector<std::string> errors;
    // The observer refers to the local vector, so it is removed right after the two loads, before
    // an assertion can leave the test.
    mox::Log::setObserver([&](mox::Log::Level level, const std::string& text) {
        if (level == mox::Log::Level::Error)
            errors.push_back(text);
    });
    // The counter belongs to the log as a whole and may already stand above zero, so the test
    // looks at its growth only.
    unsigned whistles = mox::Log::whistleCount();
    refs.LoadShipper(db());
    refs.LoadTaobaoTradeMap(db());
    mox::Log::setObserver({});
    EXPECT_TRUE(refs.shippers().empty());                 // emptied, nothing read
    EXPECT_EQ("Body A", refs.GetTaobaoItemBody("红色"));  // never emptied
    ASSERT_FALSE(errors.empty());
    bool tagged = false;
    // rfind with position 0 tests whether the line starts with the tag. One such line is enough,
    // since other errors may be logged along with it.
    for (const auto& e : errors) tagged = tagged || e.rfind("\t [LoadShipper] ", 0) == 0;
    EXPECT_TRUE(tagged);
    EXPECT_GT(mox::Log::whistleCount(), whistles);
}

}  // namespace

namespace {

TEST_F(Caches, LoadIfNeverLoadedLoadsOnlyWhatNoCommandHasLoadedSinceStart) {
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('A', 'a');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', 1);
    )");
    refs.LoadShipper(db());
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('B', 'b');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('zt', '中通', 1);
    )");
    using Cache = core::ReferenceCaches::Cache;
    // Shipper was loaded when it had one row and is left at that; Item has not been loaded yet and
    // now reads both of its rows.
    refs.LoadIfNeverLoaded(db(), {Cache::Item, Cache::Shipper});
    EXPECT_EQ(2u, refs.items().size());     // never loaded: loaded now
    EXPECT_EQ(1u, refs.shippers().size());  // as last loaded
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('C', 'c')");
    // The call above counts as a load of Item, so this one reads nothing and 'C' stays out.
    refs.LoadIfNeverLoaded(db(), {Cache::Item});
    EXPECT_EQ(2u, refs.items().size());
}

TEST_F(Caches, ALaneCatchesUpWithAnothersLoadOnceAndTheOtherDoesNotFollow) {
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('A', 'a')");
    // Declared before the caches, which are given its address, so it is also destroyed after them.
    core::CacheLoads loads;
    core::ReferenceCaches first(&loads), second(&loads);
    first.LoadItem(db());
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('B', 'b')");
    // The second lane reads the database itself and does not copy the first lane's cache, so it
    // also gets 'B', which the first has not seen.
    second.RefreshStale(db());
    EXPECT_EQ(2u, second.items().size());  // caught up with the first lane's load
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('C', 'c')");
    // Catching up loads nothing new for the server, so neither lane reads again.
    first.RefreshStale(db());
    // Nobody has called a load since this lane caught up, so a new row alone does not make it
    // stale: it stays at two items and the first lane at one.
    second.RefreshStale(db());
    EXPECT_EQ(1u, first.items().size());
    EXPECT_EQ(2u, second.items().size());
    // An explicit load does count as new, so the second lane reads again and sees all three rows.
    first.LoadItem(db());
    second.RefreshStale(db());
    EXPECT_EQ(3u, second.items().size());
}

// Commands that load their caches on every use would otherwise make every
// other lane read them again before its next command.
TEST_F(Caches, ALoadThatFindsTheRowsItWasBuiltFromIsNoNewsForTheOtherLanes) {
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('A', 'a')");
    core::CacheLoads loads;
    core::ReferenceCaches first(&loads), second(&loads);
    first.LoadItem(db());
    second.RefreshStale(db());
    first.LoadItem(db());  // the same rows
    t.sql("INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('B', 'b')");
    second.RefreshStale(db());
    EXPECT_EQ(1u, second.items().size());  // as the server last loaded it
    first.LoadItem(db());
    EXPECT_EQ(2u, first.items().size());
    second.RefreshStale(db());
    EXPECT_EQ(2u, second.items().size());
}

}  // namespace
