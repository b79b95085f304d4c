/*
 * Fills a test database with a small fixed history of stock movements and supplies the limits of
 * last week as text. The overview and snapshot tests compare against totals worked out by hand
 * from these rows, so a changed or added row shifts expected numbers in both. A test loads the
 * history first and then adds rows of its own. The history has fixed dates in March 2021, which
 * suits the injected clock of the snapshot tests, while the week limits follow the current time
 * and serve for orders that must fall inside or outside last week.
 */
#include "StockTestDb.h"

#include "db/Dialect.h"

namespace stocktest {

// Expects empty tables, as the totals count each row once. Many rows exist to be left out or
// counted in a special way. I-VIRT is not a real item, TB2 with State -1 takes no stock, and
// jiajia order 2021-03-10-004 has no set meal as its Type. Order 2021-03-10-002 holds I-CUP in two
// slots but counts as one sent, whereas the return with two such slots counts as 2. Waiting
// reissue 2021-03-11-004 has I-VIRT in its slot, but its Reissue record names I-BAG, which gives
// I-BAG its one waiting order. Inserts without a column list depend on the column order of the
// table.
void StockTestDb::LoadHistory() {
    // One transaction: a file database would otherwise sync every row.
    sql(R"(
        BEGIN;
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price) VALUES ('I-CUP', '杯子', 'real', 10);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('I-LID', '杯盖', 'real');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price) VALUES ('I-BAG', '袋子', 'real', 3);
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price) VALUES ('I-VIRT', '虚拟', 'virtual', 1);
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2) VALUES ('T-CUPSET', '杯子套餐', 'I-CUP', 'I-LID');
        INSERT INTO user_malls_tradelist_tab (trade_name, trade_body) VALUES ('fnk_wuliaobufa', '物料补发');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body) VALUES ('jiajia', '佳佳');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body) VALUES ('haixin', '海信');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (2, '上海');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (3, '湖州');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (4, '杭州');

        INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-09 02:00:05', '', 1, 1, 1, 3, 'I-CUP');
        INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:00:05', '', 5, 10, 0, 15, 'I-CUP');
        INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-03-10 02:00:06', '', 0, 3, 1, 4, 'I-LID');

        INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-09 09:00:00', 'I-CUP', 200, 100, '旧货', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 09:00:00', 'I-CUP', 8.5, 4, '新货', 1);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-11 09:00:00', 'I-CUP', 6, 3, '新货', 2);
        INSERT INTO backend_Fennick_StockAdd VALUES ('2021-03-10 10:00:00', 'I-BAG', 12, 6, '新货', 1);

        INSERT INTO backend_Fennick_StockExpend VALUES ('2021-03-10 11:00:00', 'I-CUP', 2, '领用', 1);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2021-03-11 11:00:00', 'I-CUP', 1, '送修', 1);
        INSERT INTO backend_Fennick_StockExpend VALUES ('2021-03-11 12:00:00', 'I-LID', 1, '领用', 1);

        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, item_name_1, item_name_2, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-10-001', 'T-CUPSET', 2, 'jiajia', 1, 'I-CUP', 'I-LID', '2021-03-01 08:00:00', '2021-03-10 10:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, item_name_1, item_name_2, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-10-002', 'T-CUPSET', 2, 'haixin', 1, 'I-CUP', 'I-CUP', '2021-03-01 08:00:00', '2021-03-10 10:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, item_name_1, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-10-003', 'T-CUPSET', 2, 'taobao', 1, 'I-CUP', '2021-03-01 08:00:00', '2021-03-10 10:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, item_name_1, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-10-004', '', 2, 'jiajia', 1, 'I-BAG', '2021-03-01 08:00:00', '2021-03-10 10:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RepertoryID, item_name_1, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-09-001', 'T-CUPSET', 2, 'jiajia', 1, 'I-CUP', '2021-03-01 08:00:00', '2021-03-09 10:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, item_name_1, item_name_2, CreateDate)
          VALUES ('2021-03-10-005', 'T-CUPSET', 1, 'jiajia', 'I-CUP', 'I-LID', '2021-03-10 08:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, item_name_1, item_name_2, CreateDate)
          VALUES ('2021-03-11-001', 'T-CUPSET', 1, 'haixin', 'I-CUP', 'I-LID', '2021-03-11 08:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, item_name_1, CreateDate)
          VALUES ('2021-03-11-002', '', 1, 'taobao', 'I-BAG', '2021-03-11 08:00:00');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, item_name_1, CreateDate)
          VALUES ('2021-03-11-003', '', 1, 'taobao', 'I-VIRT', '2021-03-11 08:00:00');

        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RealName, Phone, item_name_1, CreateDate)
          VALUES ('2021-03-11-004', 'fnk_wuliaobufa', 1, 'taobao', '张三', '139', 'I-VIRT', '2021-03-11 08:00:00');
        INSERT INTO backend_Fennick_Reissue VALUES ('2021-03-11 08:00:00', '少件', '2021-03-11-004', '张三', '139', 'taobao', 'I-BAG', NULL, NULL, '2021-03-11-004');
        INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RealName, Phone, RepertoryID, item_name_1, CreateDate, FinallyPrintTime)
          VALUES ('2021-03-08-001', 'fnk_wuliaobufa', 2, 'jiajia', '李四', '138', 2, 'I-LID', '2021-03-08 08:00:00', '2021-03-09 10:00:00');
        INSERT INTO backend_Fennick_Reissue VALUES ('2021-03-08 08:00:00', '少件', '2021-03-08-001', '李四', '138', 'jiajia', 'I-LID', NULL, NULL, '2021-03-08-001');

        INSERT INTO backend_Fennick_ReturnGoods (AddDate, SendNumber, item_name_1, item_name_2, RepertoryID) VALUES ('2021-03-10 12:00:00', '2021-03-01-001', 'I-CUP', 'I-CUP', 1);
        INSERT INTO backend_Fennick_ReturnGoods (AddDate, SendNumber, item_name_1, RepertoryID) VALUES ('2021-03-10 12:00:00', '2021-03-01-002', 'I-LID', 2);

        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Amount, item_name_1, item_name_2, State, RepertoryID) VALUES ('2021-03-10 13:00:00', 'TB1', 2, 'I-CUP', 'I-CUP', 2, 1);
        INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Amount, item_name_1, State, RepertoryID) VALUES ('2021-03-10 13:00:00', 'TB2', 5, 'I-CUP', -1, 1);
        INSERT INTO backend_Fennick_TaobaoReturnOrder (AddDate, OrderId, Amount, item_name_3, State, RepertoryID) VALUES ('2021-03-11 13:00:00', 'TB3', 1, 'I-CUP', 50, 1);
        COMMIT;
    )");
}

// Gives the first moment that counts as last week: an order created exactly then is included. The
// overview test puts the text between quotes as a CreateDate, and that one order makes the ratio
// of I-CUP 107 / 1 = 107.
std::string StockTestDb::LastWeekStart() {
    // The expressions come from the dialect of the open database, so the test uses the date
    // arithmetic of the database it runs on.
    const db::Dialect& d = db->dialect();
    // The dialect only writes SQL text, with the expression for the current time nested in the one
    // for the week; the database evaluates it. The alias w is needed because select picks its
    // result columns by name. The query gives one row with one column, hence at(0).at(0).
    return select("SELECT " + d.lastWeekStart(d.now()) + " AS w", {"w"}).at(0).at(0);
}

// Gives the moment at which last week is over, which is also when the current week begins. The
// limit is exclusive: the overview test creates order x-2 exactly then and expects it not to
// count, so together with LastWeekStart this bounds a half-open span.
std::string StockTestDb::LastWeekEnd() {
    const db::Dialect& d = db->dialect();
    // Built like the query in LastWeekStart, from the same expression for the current time, so
    // both limits refer to the same week.
    return select("SELECT " + d.lastWeekEnd(d.now()) + " AS w", {"w"}).at(0).at(0);
}

}  // namespace stocktest
