#pragma once
// Messages of master-data maintenance, Taobao orders and the marketplace
// mappings (commands 5-8, 37-41, 45). Fields are in wire order. A field named
// unused is carried for the client and not read by the server.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/Records.h"

namespace protocol {

// Command 5, items. operation: 1 list, 2 update, 3 insert.
struct KV_ReadGoodsTable_Request {
    int32_t user_id = 0;
    // The default 0 is none of the three codes listed above, so a caller has to set it; in
    // commands 40 and 45 the default is the list operation.
    int32_t operation = 0;
    mox::String_T item_name;
    mox::String_T item_body;
    mox::String_T item_type;
    mox::String_T shipper;
    // Has to be sent even when empty: an empty text still takes its four-byte count, and without
    // it the bytes of price would be read as that count.
    mox::String_T unused;
    // Starts at 0, whereas ItemInfo starts at -1 for a row without a price; a request left at its
    // default therefore does not say "no price".
    int32_t price = 0;

    KORVANE_FIELDS(KV_ReadGoodsTable_Request, user_id, operation, item_name, item_body, item_type,
                   shipper, unused, price)
};

// The lists are filled column by column and need not be aligned.
struct KV_ReadGoodsTable_Reply {
    mox::String_T error_text;
    // Each list has its own length, so a reader must bound its index by the list it reads and not
    // by item_names.size().
    std::vector<mox::String_T> item_names;
    std::vector<mox::String_T> item_bodies;
    std::vector<mox::String_T> item_types;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<int32_t> flags;
    std::vector<int32_t> prices;

    KORVANE_FIELDS(KV_ReadGoodsTable_Reply, error_text, item_names, item_bodies, item_types,
                   shippers, shipper_bodies, flags, prices)
};

// Command 6, channels (shippers).
struct KV_ReadChannelTable_Request {
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T shipper;
    mox::String_T shipper_body;
    int32_t able = 0;

    KORVANE_FIELDS(KV_ReadChannelTable_Request, user_id, operation, shipper, shipper_body, able)
};

struct KV_ReadChannelTable_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<int32_t> able_values;

    KORVANE_FIELDS(KV_ReadChannelTable_Reply, error_text, shippers, shipper_bodies, able_values)
};

// Command 7, set meals.
struct KV_ReadSetMealTable_Request {
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T trade_name;
    mox::String_T trade_body;
    mox::String_T trade_type;
    // A text, as in TradeInfo, while an item's price in command 5 is an int32_t.
    mox::String_T price;
    int32_t valid = 0;
    // Each item is followed directly by its count, whereas the reply sends the three name lists
    // first and the three count lists after them, and TradeInfo has yet another order. The members
    // are all texts, so copying one order into another struct would still decode, with names and
    // counts exchanged.
    mox::String_T item_1;
    mox::String_T item_1_num;
    mox::String_T item_2;
    mox::String_T item_2_num;
    mox::String_T item_3;
    mox::String_T item_3_num;

    KORVANE_FIELDS(KV_ReadSetMealTable_Request, user_id, operation, trade_name, trade_body,
                   trade_type, price, valid, item_1, item_1_num, item_2, item_2_num, item_3,
                   item_3_num)
};

struct KV_ReadSetMealTable_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> trade_names;
    std::vector<mox::String_T> trade_bodies;
    std::vector<mox::String_T> trade_types;
    std::vector<mox::String_T> item_1_names;
    std::vector<mox::String_T> item_2_names;
    std::vector<mox::String_T> item_3_names;
    std::vector<mox::String_T> item_1_nums;
    std::vector<mox::String_T> item_2_nums;
    std::vector<mox::String_T> item_3_nums;
    std::vector<mox::String_T> prices;
    std::vector<int32_t> valid_values;

    KORVANE_FIELDS(KV_ReadSetMealTable_Reply, error_text, trade_names, trade_bodies, trade_types,
                   item_1_names, item_2_names, item_3_names, item_1_nums, item_2_nums, item_3_nums,
                   prices, valid_values)
};

// Command 8, warehouse express addresses. operation 2 updates, anything else only lists.
struct KV_ReadRepertory_Request {
    int32_t user_id = 0;
    int32_t operation = 0;
    // The request has no repertory_id, so this name is all it can say about which warehouse is
    // meant.
    mox::String_T repertory_name;
    mox::String_T express_address_1;
    mox::String_T express_address_2;
    mox::String_T express_address_3;
    mox::String_T express_phone;
    mox::String_T express_address_info;

    KORVANE_FIELDS(KV_ReadRepertory_Request, user_id, operation, repertory_name, express_address_1,
                   express_address_2, express_address_3, express_phone, express_address_info)
};

struct KV_ReadRepertory_Reply {
    mox::String_T error_text;
    // Whole records instead of columns: the fields of one warehouse stay together and cannot get
    // out of line.
    std::vector<RepertoryInfo> warehouses;

    KORVANE_FIELDS(KV_ReadRepertory_Reply, error_text, warehouses)
};

// Command 37, Taobao import. mode: 0 import pending, 1 confirm shipped. The lists are parallel.
struct KV_ImportTaobaoOrder_Request {
    int32_t user_id = 0;
    int32_t mode = 0;
    mox::String_T unused;
    // Index i across the parallel lists describes one order line: trade_bodies[2] goes with
    // amounts[2] and order_ids[2]. Nothing in the struct makes the lengths equal, so compare them
    // before using one index for several lists.
    std::vector<mox::String_T> trade_bodies;
    std::vector<int32_t> amounts;
    std::vector<mox::String_T> unused_list;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> color_types;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> shipped_markers;

    KORVANE_FIELDS(KV_ImportTaobaoOrder_Request, user_id, mode, unused, trade_bodies, amounts,
                   unused_list, customer_names, phones, addresses, color_types, order_ids,
                   shipped_markers)
};

struct KV_ImportTaobaoOrder_Reply {
    mox::String_T error_text;
    int32_t shipped_count = 0;

    KORVANE_FIELDS(KV_ImportTaobaoOrder_Reply, error_text, shipped_count)
};

// Commands 38 (shipped) and 39 (returned); order_id is read by 38 only.
struct KV_ReadTaobaoSendOrder_Request {
    int32_t user_id = 0;
    // The two unused texts hold places on both sides of the fields that are read, so neither can
    // be dropped without shifting what follows it.
    mox::String_T unused_1;
    mox::String_T start_date;
    mox::String_T end_date;
    mox::String_T order_id;
    mox::String_T unused_2;

    KORVANE_FIELDS(KV_ReadTaobaoSendOrder_Request, user_id, unused_1, start_date, end_date,
                   order_id, unused_2)
};

struct KV_ReadTaobaoSendOrder_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> trade_bodies;
    std::vector<int32_t> amounts;
    std::vector<mox::String_T> items_texts;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> color_types;

    KORVANE_FIELDS(KV_ReadTaobaoSendOrder_Reply, error_text, add_dates, trade_bodies, amounts,
                   items_texts, order_ids, customer_names, phones, addresses, color_types)
};

// Command 40. operation: 0 list, 1 update, 2 insert.
struct KV_TaobaoMappingTab_Request {
    int32_t user_id = 0;
    int32_t operation = 0;
    // The new text comes before the old one. Both have the same type, so swapping them would
    // decode without an error and turn an update round.
    mox::String_T new_taobao_body;
    mox::String_T old_taobao_body;
    mox::String_T item_body;

    KORVANE_FIELDS(KV_TaobaoMappingTab_Request, user_id, operation, new_taobao_body,
                   old_taobao_body, item_body)
};

struct KV_TaobaoMappingTab_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> taobao_bodies;
    std::vector<mox::String_T> item_bodies;

    KORVANE_FIELDS(KV_TaobaoMappingTab_Reply, error_text, taobao_bodies, item_bodies)
};

// Command 41, return of a shipped Taobao order.
struct KV_HandleTaobaoSendToReturn_Request {
    int32_t user_id = 0;
    // The three texts have counterparts in the order_ids, trade_bodies and color_types lists of
    // KV_ReadTaobaoSendOrder_Reply.
    mox::String_T order_id;
    mox::String_T trade_body;
    mox::String_T color_type;

    KORVANE_FIELDS(KV_HandleTaobaoSendToReturn_Request, user_id, order_id, trade_body, color_type)
};

struct KV_HandleTaobaoSendToReturn_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleTaobaoSendToReturn_Reply, error_text)
};

// Command 45. operation: 0 list, 1 update, 2 insert.
struct KV_HaiXinMappingTab_Request {
    int32_t user_id = 0;
    int32_t operation = 0;
    // Unlike command 40 there is no field for an old text, so an update cannot tell the previous
    // marketplace name from a new one.
    mox::String_T haixin_trade_body;
    mox::String_T trade_body;

    KORVANE_FIELDS(KV_HaiXinMappingTab_Request, user_id, operation, haixin_trade_body, trade_body)
};

struct KV_HaiXinMappingTab_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> haixin_trade_bodies;
    std::vector<mox::String_T> trade_bodies;

    KORVANE_FIELDS(KV_HaiXinMappingTab_Reply, error_text, haixin_trade_bodies, trade_bodies)
};

}  // namespace protocol
