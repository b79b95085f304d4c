#pragma once
// The three reference records as the caches hold them and the replies carry
// them. Member names follow the database columns.

#include <cstdint>

#include "mox/String.h"

namespace refdata {

// One row of user_malls_itemlist_tab.
struct ItemInfo {
    mox::String_T item_name;  // the key stored in orders and stock rows
    mox::String_T item_body;  // what the client shows
    mox::String_T item_type;
    mox::String_T shipper;
    int32_t price = -1;  // -1: the column was NULL
    mox::String_T sku;
};

// One row of user_malls_tradelist_tab. A default record is what a lookup
// returns for a miss.
struct TradeInfo {
    mox::String_T trade_name;
    mox::String_T trade_body;
    mox::String_T trade_type;
    mox::String_T item_1;
    mox::String_T item_2;
    mox::String_T item_3;
    int32_t Valid = 0;
    mox::String_T price = "0";
    mox::String_T item_1_num = "1";
    mox::String_T item_2_num = "1";
    mox::String_T item_3_num = "1";
    mox::String_T sku;
};

// One row of backend_Fennick_Repertory, all as text.
struct RepertoryInfo {
    mox::String_T RepertoryID;
    mox::String_T RepertoryName;
    mox::String_T ExpressAddress_1;
    mox::String_T ExpressAddress_2;
    mox::String_T ExpressAddress_3;
    mox::String_T ExpressPhone;
    mox::String_T ExpressAddressInfo;
};

}  // namespace refdata
