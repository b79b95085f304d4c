#pragma once
// Records carried inside messages. They are also the in-memory form of the
// reference caches, so their defaults are the values a fresh row starts from.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "mox/String.h"
#include "protocol/Codec.h"

namespace protocol {

// One item row.
struct ItemInfo {
    mox::String_T item_name;  // the key
    mox::String_T item_body;
    mox::String_T item_type;
    mox::String_T shipper;
    int32_t price = -1;  // -1: the row has no price
    mox::String_T sku;

    KORVANE_FIELDS(ItemInfo, item_name, item_body, item_type, shipper, price, sku)
};

// One set-meal row. A default TradeInfo is what a lookup miss returns.
struct TradeInfo {
    mox::String_T trade_name;  // the key
    mox::String_T trade_body;
    mox::String_T trade_type;
    mox::String_T item_1;
    mox::String_T item_2;
    mox::String_T item_3;
    int32_t valid = 0;
    mox::String_T price = "0";
    mox::String_T item_1_num = "1";
    mox::String_T item_2_num = "1";
    mox::String_T item_3_num = "1";
    mox::String_T sku;

    KORVANE_FIELDS(TradeInfo, trade_name, trade_body, trade_type, item_1, item_2, item_3, valid,
                   price, item_1_num, item_2_num, item_3_num, sku)
};

// One warehouse row, all texts.
struct RepertoryInfo {
    mox::String_T repertory_id;  // the key, as text
    mox::String_T repertory_name;
    mox::String_T express_address_1;
    mox::String_T express_address_2;
    mox::String_T express_address_3;
    mox::String_T express_phone;
    mox::String_T express_address_info;

    KORVANE_FIELDS(RepertoryInfo, repertory_id, repertory_name, express_address_1,
                   express_address_2, express_address_3, express_phone, express_address_info)
};

// One shipper as the base information sends it.
struct ShipperInfo {
    mox::String_T shipper;
    mox::String_T shipper_body;
    int32_t able = 0;  // always sent as 0

    KORVANE_FIELDS(ShipperInfo, shipper, shipper_body, able)
};

// One order row as the client shows it.
struct WaitForSendInfo {
    mox::String_T send_number;
    mox::String_T type;
    mox::String_T type_body;
    mox::String_T real_name;
    mox::String_T phone;
    mox::String_T address;
    mox::String_T shipper;
    mox::String_T shipper_body;
    mox::String_T order_id;
    mox::String_T state;
    mox::String_T express_company;
    mox::String_T express_num;
    mox::String_T user_account;
    mox::String_T item_name_1;
    mox::String_T item_name_2;
    mox::String_T item_name_3;
    mox::String_T repertory_id;
    mox::String_T repertory_name;
    mox::String_T province;
    mox::String_T city;
    mox::String_T county;
    mox::String_T finally_print_time;
    mox::String_T price;
    mox::String_T num;
    mox::String_T create_date;

    KORVANE_FIELDS(WaitForSendInfo, send_number, type, type_body, real_name, phone, address,
                   shipper, shipper_body, order_id, state, express_company, express_num,
                   user_account, item_name_1, item_name_2, item_name_3, repertory_id,
                   repertory_name, province, city, county, finally_print_time, price, num,
                   create_date)
};

// One staff mail.
struct CLetter {
    mox::String_T unused;  // carried for the client; the server neither reads nor sets it
    int32_t id = 0;
    int32_t server_id = 0;
    bool is_open = false;
    mox::String_T type;
    mox::String_T from_id;
    mox::String_T to_id;
    mox::String_T title;
    mox::String_T context;
    mox::String_T time;

    KORVANE_FIELDS(CLetter, unused, id, server_id, is_open, type, from_id, to_id, title, context,
                   time)
};

// One send-goods notice.
struct CSendGoodsMsg {
    mox::String_T unused;  // carried for the client; the server neither reads nor sets it
    int32_t id = 0;
    bool is_open = false;
    mox::String_T type;
    mox::String_T title;
    mox::String_T context;
    mox::String_T create_time;

    KORVANE_FIELDS(CSendGoodsMsg, unused, id, is_open, type, title, context, create_time)
};

}  // namespace protocol
