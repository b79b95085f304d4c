/*
 * Fills a test database with a small catalogue and gives the date part of send numbers made today.
 */
#include "StockTestSupport.h"

#include "mox/Time.h"

namespace stocktest {

void SeedCatalogue(reftest::RefTestDb& t) {
    // The warehouse ids are written out, so tests can refer to 1 and 2 without reading them back.
    t.sql(R"(
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('CUP', '杯', 'real');
        INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type) VALUES ('LID', '杯盖', 'real');
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', 1);
        INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('jiajia', '佳佳', 1);
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (1, '苏州仓');
        INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (2, '上海仓');
    )");
}

std::string TodayPrefix() {
    // Reads the clock on each call, so two calls around midnight give different prefixes.
    return mox::Time::now().convertToString(true);
}

}  // namespace stocktest
