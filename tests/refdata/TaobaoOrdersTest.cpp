// Commands 37, 38, 39 and 41 against a real database.

#include "RefTestDb.h"
#include "refdata/TaobaoOrders.h"

namespace {

using reftest::RefTestDb;
using Rows = std::vector<std::vector<std::string>>;

// Amount and marker have defaults, so a waiting line needs only its first three values, as in
// {"O1", "杯子", "颜色：红"}.
struct Line {
    const char* orderId;
    const char* tradeBody;
    const char* colorType;
    int amount = 1;
    const char* marker = "";
};

class Taobao : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro returns from SetUp when there is no database, before the statements that need
        // one, and gtest then leaves out the test body.
        REFTEST_REQUIRE_DB(t);
        // User 1 with authority 3 and repertory 2 is the default sender of the requests below.
        t.login(1, 3, 2);
        // Two steps lead from a colour to an item: the mapping turns 红 into the body 红色杯, and the
        // item table turns that body into the name I-RED.
        t.sql(R"(
            INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-RED', '红色杯');
            INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-BLUE', '蓝色杯');
            INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-LID', '杯盖');
            INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('红', '红色杯');
            INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('蓝', '蓝色杯');
            INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body) VALUES ('盖', '杯盖');
        )");
    }

    static protocol::KV_ImportTaobaoOrder_Request Import(int mode, const std::vector<Line>& lines) {
        protocol::KV_ImportTaobaoOrder_Request r;
        r.user_id = 1;
        r.mode = mode;
        for (const Line& l : lines) {
            r.trade_bodies.push_back(l.tradeBody);
            r.amounts.push_back(l.amount);
            r.customer_names.push_back(std::string("客户") + l.orderId);
            r.phones.push_back("138");
            r.addresses.push_back("苏州");
            r.color_types.push_back(l.colorType);
            r.order_ids.push_back(l.orderId);
            r.shipped_markers.push_back(l.marker);
        }
        return r;
    }
    mox::String_T Run(const protocol::KV_ImportTaobaoOrder_Request& r, int32_t* shipped = nullptr) {
        protocol::KV_ImportTaobaoOrder_Reply reply;
        mox::String_T errorText = "0";
        refdata::ImportTaobaoOrder(t.ctx(), r, reply, errorText);
        if (shipped)
            *shipped = reply.shipped_count;
        return errorText;
    }
    mox::String_T List(bool returns, const char* start, const char* end, const char* orderId,
                       protocol::KV_ReadTaobaoSendOrder_Reply& reply, int32_t uid = 1) {
        protocol::KV_ReadTaobaoSendOrder_Request r;
        r.user_id = uid;
        r.start_date = start;
        r.end_date = end;
        r.order_id = orderId;
        mox::String_T errorText = "0";
        (returns ? refdata::ReadTaobaoReturnOrder : refdata::ReadTaobaoSendOrder)(t.ctx(), r, reply,
                                                                                  errorText);
        return errorText;
    }
    mox::String_T Return(const char* orderId, const char* tradeBody, const char* colorType,
                         int32_t uid = 1) {
        protocol::KV_HandleTaobaoSendToReturn_Request r{uid, orderId, tradeBody, colorType};
        protocol::KV_HandleTaobaoSendToReturn_Reply reply;
        mox::String_T errorText = "0";
        refdata::HandleTaobaoSendToReturn(t.ctx(), r, reply, errorText);
        return errorText;
    }
    Rows Orders(const char* table = "backend_Fennick_TaobaoOrder") {
        return t.select(std::string("SELECT * FROM ") + table + " ORDER BY id",
                        {"OrderId", "ColorType", "item_name_1", "item_name_2", "item_name_3",
                         "State", "RepertoryID", "shipper"});
    }

    // gtest builds a new fixture object for each test, so every test starts with a fresh database.
    RefTestDb t;
};

TEST_F(Taobao, ImportTranslatesTheColourPartsAndSkipsLinesAlreadyImported) {
    // Five lines make four rows: the repeated O1 line is skipped, while the O1 line with another
    // colour is kept.
    EXPECT_EQ("0", Run(Import(0, {{"O1", "杯子", "颜色：红+盖"},
                                  {"O1", "杯子", "颜色：红+盖"},  // the same line again
                                  {"O1", "杯子", "颜色：蓝"},
                                  {"O2", "杯子", "颜色：红+未知+蓝+盖"},
                                  {"O3", "杯子", "无冒号"}})));
    // For O2 the parts are 红, 未知 and 蓝, the fourth being dropped. 未知 has no mapping, so the second
    // slot stays empty and 蓝 keeps the third instead of moving up. O3 has no full-width colon and
    // therefore no parts, yet its row is stored.
    EXPECT_EQ((Rows{{"O1", "颜色：红+盖", "I-RED", "I-LID", "", "-1", "3", "taobao"},
                    {"O1", "颜色：蓝", "I-BLUE", "", "", "-1", "3", "taobao"},
                    {"O2", "颜色：红+未知+蓝+盖", "I-RED", "", "I-BLUE", "-1", "3", "taobao"},
                    {"O3", "无冒号", "", "", "", "-1", "3", "taobao"}}),
              Orders());
    EXPECT_EQ("0", Run(Import(0, {{"O1", "杯子", "颜色：蓝"}})));  // a later import too
    // The duplicate check also looks at rows already in the table, so the count stays at four.
    EXPECT_EQ(4u, Orders().size());
    // No sorting is needed, as all four rows have the same amount and the same date format.
    auto added = t.select("SELECT * FROM backend_Fennick_TaobaoOrder", {"AddDate", "Amount"});
    EXPECT_EQ(19u, added[0][0].size());  // "YYYY-MM-DD HH:MM:SS"
    EXPECT_EQ("1", added[0][1]);
}

TEST_F(Taobao, AdmissionAndListsOfDifferentLength) {
    t.login(2, 2);
    t.login(3, 1);
    auto lines = Import(0, {{"O1", "杯子", "颜色：红"}});
    struct Case {
        int32_t uid;
        const char* expected;
    } cases[] = {{2, "1"}, {42, "1"}, {3, "0"}};
    for (const Case& c : cases) {
        lines.user_id = c.uid;
        EXPECT_EQ(c.expected, Run(lines)) << c.uid;
    }
    protocol::KV_ReadTaobaoSendOrder_Reply reply;
    EXPECT_EQ("1", List(false, "", "", "", reply, 3));  // listing needs 3 or more

    auto uneven = Import(0, {{"O7", "杯子", "颜色：红"}, {"O8", "杯子", "颜色：蓝"}});
    uneven.phones.pop_back();
    EXPECT_EQ(refdata::kTaobaoListsDiffer, Run(uneven));
    auto unevenShipped = Import(1, {{"O1", "杯子", "颜色：红", 1, "x"}});
    unevenShipped.shipped_markers.clear();
    EXPECT_EQ(refdata::kTaobaoListsDiffer, Run(unevenShipped));
    EXPECT_EQ((Rows{{"O1", "颜色：红", "I-RED", "", "", "-1", "3", "taobao"}}), Orders());
}

TEST_F(Taobao, ConfirmShippedCountsWaitingRowsAndShipsEveryLineOfTheOrder) {
    Run(Import(
        0, {{"O1", "杯子", "颜色：红"}, {"O1", "杯子", "颜色：蓝"}, {"O2", "杯子", "颜色：红"}}));
    // Moves all rows to an old date, so that a date renewed by the confirmation can be told from
    // one left alone.
    t.sql("UPDATE backend_Fennick_TaobaoOrder SET AddDate = '2020-01-01 00:00:00'");
    // Created after the first import, so it records only what the confirmation writes.
    reftest::LogLines log;
    int32_t shipped = 0;
    EXPECT_EQ("0", Run(Import(1, {{"O1", "", "", 1, "已发货"},
                                  {"O2", "", "", 1, ""},  // no marker: skipped
                                  {"O9", "", "", 1, "已发货"}}),
                       &shipped));
    // The count is of rows, not of request lines: O1 is named once but has two waiting rows, O2
    // has no marker, and O9 matches no row.
    EXPECT_EQ(2, shipped);
    EXPECT_TRUE(log.contains("导入已发货订单成功"));
    EXPECT_EQ((Rows{{"O1", "2", "客户O1"}, {"O1", "2", "客户O1"}, {"O2", "-1", "客户O2"}}),
              t.select("SELECT * FROM backend_Fennick_TaobaoOrder ORDER BY id",
                       {"OrderId", "State", "CusName"}));
    // The two rows of O1 received a new date when they were shipped; O2 keeps the one from 2020.
    EXPECT_EQ(2, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_TaobaoOrder "
                         "WHERE AddDate > '2020-01-02'"));
    // Confirmed again: nothing is waiting any more.
    EXPECT_EQ("0", Run(Import(1, {{"O1", "", "", 1, "已发货"}}), &shipped));
    // The variable still held 2 from the first confirmation, so the 0 comes from the new reply.
    EXPECT_EQ(0, shipped);
}

TEST_F(Taobao, ShippedListingFiltersAndBuildsTheItemsText) {
    t.sql(R"(
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, CusName, Phone,
          Address, shipper, item_name_1, item_name_2, item_name_3, State, RepertoryID, ColorType)
          VALUES ('2026-03-04 23:59:00', 'O1', '杯子', 2, '张', '138', '苏州', 'taobao', 'I-RED', 'I-LID', NULL, 2, 3, '颜色：红+盖');
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, CusName, Phone,
          Address, shipper, item_name_1, item_name_2, item_name_3, State, RepertoryID, ColorType)
          VALUES ('2026-03-05 18:00:00', 'O2', '杯子', 1, '李', '139', '上海', 'taobao', '', 'I-BLUE', 'I-RED', 2, 3, 'c');
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, CusName, Phone,
          Address, shipper, item_name_1, State, RepertoryID, ColorType)
          VALUES ('2026-03-06 00:00:01', 'O3', '杯子', 1, '王', '137', '湖州', 'taobao', 'I-RED', 2, 3, 'c');
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, State, ColorType)
          VALUES ('2026-03-05 10:00:00', 'O4', '杯子', 1, -1, 'c');
    )");
    t.refs.LoadItem(*t.db);
    struct Case {
        const char* start;
        const char* end;
        const char* orderId;
        std::vector<mox::String_T> orderIds;
    } cases[] = {
        {"", "", "", {"O3", "O2", "O1"}},
        {"2026-03-05", "", "", {"O3", "O2", "O1"}},  // one bound alone does not filter
        {"2026-03-05", "2026-03-05", "", {"O2"}},    // the end day is included whole
        {"2026-03-04", "2026-03-05", "O1", {"O1"}},
        {"2026-03-04 23:59:30", "2026-03-06", "", {"O3", "O2"}},
    };
    for (const Case& c : cases) {
        protocol::KV_ReadTaobaoSendOrder_Reply reply;
        EXPECT_EQ("0", List(false, c.start, c.end, c.orderId, reply));
        EXPECT_EQ(c.orderIds, reply.order_ids) << c.start << " .. " << c.end;
    }
    protocol::KV_ReadTaobaoSendOrder_Reply all;
    List(false, "", "", "", all);
    EXPECT_EQ(std::vector<mox::String_T>({"红色杯", ",蓝色杯,红色杯", "红色杯,杯盖"}),
              all.items_texts);
    EXPECT_EQ(std::vector<int32_t>({1, 1, 2}), all.amounts);
    EXPECT_EQ("2026-03-05 18:00:00", all.add_dates[1]);
    EXPECT_EQ(3u, all.customer_names.size());

    protocol::KV_ReadTaobaoSendOrder_Reply bad;
    EXPECT_EQ("日期格式错误[2026-13-40]", List(false, "2026-03-01", "2026-13-40", "", bad));
    EXPECT_TRUE(bad.order_ids.empty());
}

// Rows stored in the canonical form are selected the same whatever form the
// client sends its dates in, on every database, for both listings; NULL
// cells keep their row's place in every list.
TEST_F(Taobao, ListingsReadEveryDateFormTheSameWay) {
    std::string rows;
    const char* stamps[][2] = {{"O1", "2026-12-01 00:00:00"},
                               {"O2", "2026-12-01 23:59:59"},
                               {"O3", "2026-12-02 08:30:00"},
                               {"O4", "2026-12-05 12:00:00"},
                               {"O5", "2026-12-06 00:00:00"}};
    const char* tables[][2] = {{"backend_Fennick_TaobaoOrder", "2"},
                               {"backend_Fennick_TaobaoReturnOrder", "50"}};
    for (const auto& [table, state] : tables)
        for (const auto& [id, stamp] : stamps) {
            const bool sparse = std::string(id) == "O2";  // NULL amount, customer and phone
            rows += std::string("INSERT INTO ") + table +
                    " (AddDate, OrderId, Trade_Body, Amount, CusName, Phone, Address, State, "
                    "ColorType) VALUES ('" +
                    stamp + "', '" + id + "', '杯子', " +
                    (sparse ? "NULL, NULL, NULL" : "1, '张', '138'") + ", '苏州', " + state +
                    ", 'c');";
        }
    t.sql(rows);
    using Ids = std::vector<mox::String_T>;
    struct Case {
        const char* start;
        const char* end;
        Ids orderIds;  // newest first
    } cases[] = {
        {"2026-12-01", "2026-12-05", {"O4", "O3", "O2", "O1"}},
        {"2026/12/1", "2026/12/5", {"O4", "O3", "O2", "O1"}},
        {"2026-12-1", "2026-12-5", {"O4", "O3", "O2", "O1"}},
        {"2026/12/01 00:00:00", "2026/12/05 00:00:00", {"O4", "O3", "O2", "O1"}},
        {"2026-12-01 0:00", "2026-12-5 9:00", {"O4", "O3", "O2", "O1"}},  // the end day whole
        {" 2026-12-01 ", "2026-12-05 23:59:59", {"O4", "O3", "O2", "O1"}},
        {"2026-12-01T00:00:01", "2026-12-02", {"O3", "O2"}},
        {"2026/12/2", "2026/12/2", {"O3"}},
        {"2026-12-02 08:30", "2026/12/6", {"O5", "O4", "O3"}},  // the start is inclusive
        {"2026/12/6", "2026/12/6", {"O5"}},
        {"2026-11-30", "2026-11-30", {}},  // the next day's midnight is not the end day's
        {"2026/12/5", "2026/12/1", {}},
    };
    for (bool returns : {false, true}) {
        for (const Case& c : cases) {
            protocol::KV_ReadTaobaoSendOrder_Reply reply;
            EXPECT_EQ("0", List(returns, c.start, c.end, "", reply));
            EXPECT_EQ(c.orderIds, reply.order_ids) << returns << ": " << c.start << " .. " << c.end;
            const std::size_t n = reply.order_ids.size();
            for (std::size_t size :
                 {reply.add_dates.size(), reply.trade_bodies.size(), reply.amounts.size(),
                  reply.items_texts.size(), reply.customer_names.size(), reply.phones.size(),
                  reply.addresses.size(), reply.color_types.size()})
                EXPECT_EQ(n, size) << c.start;
        }
        protocol::KV_ReadTaobaoSendOrder_Reply all;
        EXPECT_EQ("0", List(returns, "", "", "", all));
        EXPECT_EQ(std::vector<int32_t>({1, 1, 1, 0, 1}), all.amounts);
        EXPECT_EQ(Ids({"张", "张", "张", "", "张"}), all.customer_names);
        EXPECT_EQ("2026-12-01 23:59:59", all.add_dates[3]);

        struct Bad {
            const char* start;
            const char* end;
            const char* text;
        } bad[] = {
            {"2026/13/1", "2026/12/5", "日期格式错误[2026/13/1]"},
            {"2026-12-01", "2026-02-30", "日期格式错误[2026-02-30]"},
            {"2026-12-01", "2026-12-05x", "日期格式错误[2026-12-05x]"},
            {"yesterday", "2026-12-05", "日期格式错误[yesterday]"},
            {"2026-12-01 25:00", "2026-12-05", "日期格式错误[2026-12-01 25:00]"},
        };
        for (const Bad& b : bad) {
            protocol::KV_ReadTaobaoSendOrder_Reply reply;
            EXPECT_EQ(b.text, List(returns, b.start, b.end, "", reply));
            EXPECT_TRUE(reply.order_ids.empty()) << b.start;
        }
    }
}

TEST_F(Taobao, ReturnCopiesTheShippedLineOnce) {
    t.sql(R"(
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, CusName, Phone,
          Address, shipper, item_name_1, item_name_4, State, RepertoryID, ColorType)
          VALUES ('2026-03-04 10:00:00', 'O1', '杯子', 2, '张', '138', '苏州', 'taobao', 'I-RED', 'I-X', 2, 3, '颜色：红');
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, State, ColorType)
          VALUES ('2026-03-04 10:00:00', 'O2', '杯子', 1, -1, 'c');
    )");
    EXPECT_EQ(refdata::kReturnFieldsEmpty, Return("O1", "", "颜色：红"));
    EXPECT_EQ(refdata::kNoShippedOrder, Return("O2", "杯子", "c"));  // waiting, not shipped
    EXPECT_EQ(refdata::kNoShippedOrder, Return("O1", "杯子", "颜色：蓝"));
    EXPECT_EQ("0", Return("O1", "杯子", "颜色：红"));
    EXPECT_EQ(refdata::kAlreadyReturned, Return("O1", "杯子", "颜色：红"));
    EXPECT_EQ((Rows{{"O1", "颜色：红", "I-RED", "", "", "50", "2", ""}}),
              Orders("backend_Fennick_TaobaoReturnOrder"));
    EXPECT_EQ((Rows{{"2", "张", "I-X"}}),
              t.select("SELECT * FROM backend_Fennick_TaobaoReturnOrder",
                       {"Amount", "CusName", "item_name_4"}));
    EXPECT_EQ(2, t.count("SELECT COUNT(*) AS n FROM backend_Fennick_TaobaoOrder WHERE State = 2 "
                         "OR State = -1"));  // the shipped row stays as it was

    protocol::KV_ReadTaobaoSendOrder_Reply returns;
    EXPECT_EQ("0", List(true, "", "", "", returns));
    EXPECT_EQ(std::vector<mox::String_T>({"O1"}), returns.order_ids);
}

}  // namespace
