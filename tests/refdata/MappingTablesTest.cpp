// Commands 40 and 45 against a real database.

#include "RefTestDb.h"
#include "refdata/MappingTables.h"

namespace {

using reftest::RefTestDb;

class Mappings : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.login(1, 3);
    }
    mox::String_T Taobao(int op, const char* newBody, const char* oldBody, const char* itemBody,
                         protocol::KV_TaobaoMappingTab_Reply* out = nullptr) {
        protocol::KV_TaobaoMappingTab_Request r{1, op, newBody, oldBody, itemBody};
        protocol::KV_TaobaoMappingTab_Reply reply;
        mox::String_T errorText = "0";
        refdata::HandleTaobaoMappingTab(t.ctx(), r, reply, errorText);
        if (out)
            *out = reply;
        return errorText;
    }
    mox::String_T HaiXin(int op, const char* haiXinBody, const char* tradeBody,
                         protocol::KV_HaiXinMappingTab_Reply* out = nullptr, int32_t uid = 1) {
        protocol::KV_HaiXinMappingTab_Request r{uid, op, haiXinBody, tradeBody};
        protocol::KV_HaiXinMappingTab_Reply reply;
        mox::String_T errorText = "0";
        refdata::HandleHaiXinMappingTab(t.ctx(), r, reply, errorText);
        if (out)
            *out = reply;
        return errorText;
    }
    RefTestDb t;
};

TEST_F(Mappings, TaobaoRenameKeepsTheOldKeyReachable) {
    protocol::KV_TaobaoMappingTab_Reply reply;
    EXPECT_EQ("0", Taobao(2, "红色", "", "Body A"));
    EXPECT_EQ("0", Taobao(2, "红色", "", "Body A"));  // no duplicate test: a second row
    EXPECT_EQ("0", Taobao(2, "蓝色", "", "Body Z"));
    EXPECT_EQ("0", Taobao(1, "深红", "红色", "Body A"));
    EXPECT_EQ("0", Taobao(1, "黑色", "不存在", "Body A", &reply));  // matches nothing
    // Item_Body descending.
    EXPECT_EQ(std::vector<mox::String_T>({"Body Z", "Body A", "Body A"}), reply.item_bodies);
    EXPECT_EQ(std::vector<mox::String_T>({"蓝色", "深红", "深红"}), reply.taobao_bodies);
    EXPECT_EQ("Body A", t.refs.GetTaobaoItemBody("深红"));
    EXPECT_EQ("Body A", t.refs.GetTaobaoItemBody("红色"));
    EXPECT_EQ(
        3, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_TaobaoMappingTab WHERE Valid = 1"));
}

TEST_F(Mappings, HaiXinInsertIsTestedAgainstTheMapAsLastLoaded) {
    t.sql(
        "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body, Valid) "
        "VALUES ('海信A', 'Meal 1', 1)");
    // Nothing has loaded the map since start: the test finds nothing.
    EXPECT_EQ("0", HaiXin(2, "海信B", "Meal 1"));
    protocol::KV_HaiXinMappingTab_Reply reply;
    EXPECT_EQ("商品[Meal 1]已存在", HaiXin(2, "海信C", "Meal 1", &reply));
    EXPECT_TRUE(reply.haixin_trade_bodies.empty());  // no listing after a refusal
    EXPECT_EQ("0", HaiXin(1, "海信D", "Meal 1", &reply));
    EXPECT_EQ(std::vector<mox::String_T>({"海信D", "海信D"}), reply.haixin_trade_bodies);
    EXPECT_EQ("Meal 1", t.refs.GetHaiXinTradeBody("海信D"));
    EXPECT_EQ("Meal 1", t.refs.GetHaiXinTradeBody("海信A"));
}

TEST_F(Mappings, RefusalsWriteNothing) {
    t.login(2, 2);
    struct Case {
        int32_t uid;
        int op;
        const char* expected;
    } cases[] = {
        {2, 2, "1"}, {9, 2, "1"}, {1, 3, "不支持的操作类型[3]"}, {1, -1, "不支持的操作类型[-1]"}};
    for (const Case& c : cases) {
        protocol::KV_HaiXinMappingTab_Reply reply;
        EXPECT_EQ(c.expected, HaiXin(c.op, "海信", "Meal", &reply, c.uid));
        EXPECT_TRUE(reply.trade_bodies.empty());
    }
    EXPECT_EQ(0, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_HaiXinMappingTab"));
}

TEST_F(Mappings, FailedListingDoesNotReload) {
    t.sql(
        "INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('红', 'A')");
    // The new table has no Item_Body column, so the listing query fails although the table exists.
    t.keyless("backend_Fennick_TaobaoMappingTab", "Taobao_Body TEXT, Valid INTEGER");
    reftest::LogLines log;
    mox::String_T e = Taobao(0, "", "", "");
    EXPECT_FALSE(e.empty());
    // The client gets an error text without the SQL statement in it.
    EXPECT_EQ(std::string::npos, std::string(e).find("SELECT")) << e;
    EXPECT_EQ(1, log.errorsStartingWith("\t [Handle_TaobaoMappingTab] "));
    // A reload would fail on this table as well and log its own line, so zero such lines shows
    // that none was tried.
    EXPECT_EQ(0, log.errorsStartingWith("\t [LoadTaobaoTradeMap] "));
}

}  // namespace
