#include "OrderTestDb.h"

#include "mox/Time.h"
#include "orders/SendNumber.h"

namespace ordertest {

namespace {

// Doubles single quotes so that the text stays one SQL literal: O'B becomes 'O''B'. A null pointer
// gives the bare word NULL, without quotes.
std::string Literal(const char* text) {
    if (!text)
        return "NULL";
    std::string quoted = "'";
    for (const char* p = text; *p; ++p) {
        quoted += *p;
        if (*p == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

}  // namespace

OrderTestDb::OrderTestDb() {
    if (!available())
        return;
    sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-CUP', '杯子');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-LID', '杯盖');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-BAG', '袋子');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('haixin', '海信', 1);
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', 1);
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2, item_3)
          VALUES ('M-SET', '杯子套装', 'I-CUP', 'I-LID', 'I-BAG');
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2, item_3)
          VALUES ('M-TWO', '二件套', '', 'I-CUP', 'I-LID');
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2, item_3)
          VALUES ('M-GHOST', '缺货套', 'I-NONE', 'I-CUP', '');
        INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) VALUES ('HX-1', '杯子套装');
        INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) VALUES ('HX-2', '二件套');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (2, '上海');
    )");
    // The caches as a client's login and its base information leave them;
    // several commands use them as last loaded.
    refs.LoadRepertoryTable(*db);
    refs.LoadItem(*db);
    refs.LoadShipper(*db);
    refs.LoadTradeInformation(*db);
}

// Values are matched to columns by position, so a new column has to be added at the same place in
// both lists. A repertoryId of 0 is written as 0; only negative values become NULL.
void OrderTestDb::add(const Order& o) {
    sql("INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, State, shipper, Type, Phone, "
        "CreateDate, FinallyPrintTime, UserAccount, RealName, ExpressNum, ExpressCompany, "
        "RepertoryID, item_name_1, item_name_2, item_name_3, Address, price, Num) VALUES (" +
        Literal(o.sendNumber) + ", " + Literal(o.orderId) + ", " + std::to_string(o.state) + ", " +
        Literal(o.shipper) + ", " + Literal(o.type) + ", " + Literal(o.phone) + ", " +
        Literal(o.createDate) + ", " + Literal(o.printTime) + ", " + Literal(o.userAccount) + ", " +
        Literal(o.realName) + ", " + Literal(o.expressNum) + ", " + Literal(o.expressCompany) +
        ", " + (o.repertoryId >= 0 ? std::to_string(o.repertoryId) : std::string("NULL")) + ", " +
        Literal(o.item1) + ", " + Literal(o.item2) + ", " + Literal(o.item3) +
        ", '苏州路1号', '5900', '1')");
}

Rows OrderTestDb::orders() {
    return orders({"SendNumber", "OrderId", "State"});
}

Rows OrderTestDb::orders(const std::vector<std::string>& columns) {
    return select("SELECT * FROM backend_Fennick_Logistics ORDER BY id", columns);
}

// Takes the prefix from the orders code itself, in local time, so expected send numbers follow the
// same date format.
std::string Today() {
    return orders::SendNumberPrefix(mox::Time::now().getLocalTime());
}

}  // namespace ordertest
