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

// Command 5, items. operation: 1 list, 2 update, 3 insert.
struct KV_ReadGoodsTable_Request {
    static constexpr std::string_view kName = "KV_ReadGoodsTable_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T item_name;
    mox::String_T item_body;
    mox::String_T item_type;
    mox::String_T shipper;
    mox::String_T unused;
    int32_t price = 0;

    static constexpr auto Fields() {
        using T = KV_ReadGoodsTable_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),     wire::field("operation", &T::operation),
            wire::field("item_name", &T::item_name), wire::field("item_body", &T::item_body),
            wire::field("item_type", &T::item_type), wire::field("shipper", &T::shipper),
            wire::field("unused", &T::unused),       wire::field("price", &T::price),
        };
    }
    bool operator==(const KV_ReadGoodsTable_Request&) const = default;
};

// The lists are filled column by column and need not be aligned.
struct KV_ReadGoodsTable_Reply {
    static constexpr std::string_view kName = "KV_ReadGoodsTable_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> item_names;
    std::vector<mox::String_T> item_bodies;
    std::vector<mox::String_T> item_types;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<int32_t> flags;
    std::vector<int32_t> prices;

    static constexpr auto Fields() {
        using T = KV_ReadGoodsTable_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("item_names", &T::item_names),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("item_types", &T::item_types),
            wire::field("shippers", &T::shippers),
            wire::field("shipper_bodies", &T::shipper_bodies),
            wire::field("flags", &T::flags),
            wire::field("prices", &T::prices),
        };
    }
    bool operator==(const KV_ReadGoodsTable_Reply&) const = default;
};

// Command 6, channels (shippers).
struct KV_ReadChannelTable_Request {
    static constexpr std::string_view kName = "KV_ReadChannelTable_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T shipper;
    mox::String_T shipper_body;
    int32_t able = 0;

    static constexpr auto Fields() {
        using T = KV_ReadChannelTable_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id), wire::field("operation", &T::operation),
            wire::field("shipper", &T::shipper), wire::field("shipper_body", &T::shipper_body),
            wire::field("able", &T::able),
        };
    }
    bool operator==(const KV_ReadChannelTable_Request&) const = default;
};

struct KV_ReadChannelTable_Reply {
    static constexpr std::string_view kName = "KV_ReadChannelTable_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<int32_t> able_values;

    static constexpr auto Fields() {
        using T = KV_ReadChannelTable_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("shippers", &T::shippers),
            wire::field("shipper_bodies", &T::shipper_bodies),
            wire::field("able_values", &T::able_values),
        };
    }
    bool operator==(const KV_ReadChannelTable_Reply&) const = default;
};

// Command 7, set meals.
struct KV_ReadSetMealTable_Request {
    static constexpr std::string_view kName = "KV_ReadSetMealTable_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T trade_name;
    mox::String_T trade_body;
    mox::String_T trade_type;
    mox::String_T price;
    int32_t valid = 0;
    mox::String_T item_1;
    mox::String_T item_1_num;
    mox::String_T item_2;
    mox::String_T item_2_num;
    mox::String_T item_3;
    mox::String_T item_3_num;

    static constexpr auto Fields() {
        using T = KV_ReadSetMealTable_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),       wire::field("operation", &T::operation),
            wire::field("trade_name", &T::trade_name), wire::field("trade_body", &T::trade_body),
            wire::field("trade_type", &T::trade_type), wire::field("price", &T::price),
            wire::field("valid", &T::valid),           wire::field("item_1", &T::item_1),
            wire::field("item_1_num", &T::item_1_num), wire::field("item_2", &T::item_2),
            wire::field("item_2_num", &T::item_2_num), wire::field("item_3", &T::item_3),
            wire::field("item_3_num", &T::item_3_num),
        };
    }
    bool operator==(const KV_ReadSetMealTable_Request&) const = default;
};

struct KV_ReadSetMealTable_Reply {
    static constexpr std::string_view kName = "KV_ReadSetMealTable_Reply";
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

    static constexpr auto Fields() {
        using T = KV_ReadSetMealTable_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("trade_names", &T::trade_names),
            wire::field("trade_bodies", &T::trade_bodies),
            wire::field("trade_types", &T::trade_types),
            wire::field("item_1_names", &T::item_1_names),
            wire::field("item_2_names", &T::item_2_names),
            wire::field("item_3_names", &T::item_3_names),
            wire::field("item_1_nums", &T::item_1_nums),
            wire::field("item_2_nums", &T::item_2_nums),
            wire::field("item_3_nums", &T::item_3_nums),
            wire::field("prices", &T::prices),
            wire::field("valid_values", &T::valid_values),
        };
    }
    bool operator==(const KV_ReadSetMealTable_Reply&) const = default;
};

// Command 8, warehouse express addresses. operation 2 updates, anything else only lists.
struct KV_ReadRepertory_Request {
    static constexpr std::string_view kName = "KV_ReadRepertory_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T repertory_name;
    mox::String_T express_address_1;
    mox::String_T express_address_2;
    mox::String_T express_address_3;
    mox::String_T express_phone;
    mox::String_T express_address_info;

    static constexpr auto Fields() {
        using T = KV_ReadRepertory_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("operation", &T::operation),
            wire::field("repertory_name", &T::repertory_name),
            wire::field("express_address_1", &T::express_address_1),
            wire::field("express_address_2", &T::express_address_2),
            wire::field("express_address_3", &T::express_address_3),
            wire::field("express_phone", &T::express_phone),
            wire::field("express_address_info", &T::express_address_info),
        };
    }
    bool operator==(const KV_ReadRepertory_Request&) const = default;
};

struct KV_ReadRepertory_Reply {
    static constexpr std::string_view kName = "KV_ReadRepertory_Reply";
    mox::String_T error_text;
    std::vector<RepertoryInfo> warehouses;

    static constexpr auto Fields() {
        using T = KV_ReadRepertory_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("warehouses", &T::warehouses),
        };
    }
    bool operator==(const KV_ReadRepertory_Reply&) const = default;
};

// Command 37, Taobao import. mode: 0 import pending, 1 confirm shipped. The lists are parallel.
struct KV_ImportTaobaoOrder_Request {
    static constexpr std::string_view kName = "KV_ImportTaobaoOrder_Request";
    int32_t user_id = 0;
    int32_t mode = 0;
    mox::String_T unused;
    std::vector<mox::String_T> trade_bodies;
    std::vector<int32_t> amounts;
    std::vector<mox::String_T> unused_list;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> color_types;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> shipped_markers;

    static constexpr auto Fields() {
        using T = KV_ImportTaobaoOrder_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("mode", &T::mode),
            wire::field("unused", &T::unused),
            wire::field("trade_bodies", &T::trade_bodies),
            wire::field("amounts", &T::amounts),
            wire::field("unused_list", &T::unused_list),
            wire::field("customer_names", &T::customer_names),
            wire::field("phones", &T::phones),
            wire::field("addresses", &T::addresses),
            wire::field("color_types", &T::color_types),
            wire::field("order_ids", &T::order_ids),
            wire::field("shipped_markers", &T::shipped_markers),
        };
    }
    bool operator==(const KV_ImportTaobaoOrder_Request&) const = default;
};

struct KV_ImportTaobaoOrder_Reply {
    static constexpr std::string_view kName = "KV_ImportTaobaoOrder_Reply";
    mox::String_T error_text;
    int32_t shipped_count = 0;

    static constexpr auto Fields() {
        using T = KV_ImportTaobaoOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("shipped_count", &T::shipped_count),
        };
    }
    bool operator==(const KV_ImportTaobaoOrder_Reply&) const = default;
};

// Commands 38 (shipped) and 39 (returned); order_id is read by 38 only.
struct KV_ReadTaobaoSendOrder_Request {
    static constexpr std::string_view kName = "KV_ReadTaobaoSendOrder_Request";
    int32_t user_id = 0;
    mox::String_T unused_1;
    mox::String_T start_date;
    mox::String_T end_date;
    mox::String_T order_id;
    mox::String_T unused_2;

    static constexpr auto Fields() {
        using T = KV_ReadTaobaoSendOrder_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),       wire::field("unused_1", &T::unused_1),
            wire::field("start_date", &T::start_date), wire::field("end_date", &T::end_date),
            wire::field("order_id", &T::order_id),     wire::field("unused_2", &T::unused_2),
        };
    }
    bool operator==(const KV_ReadTaobaoSendOrder_Request&) const = default;
};

struct KV_ReadTaobaoSendOrder_Reply {
    static constexpr std::string_view kName = "KV_ReadTaobaoSendOrder_Reply";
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

    static constexpr auto Fields() {
        using T = KV_ReadTaobaoSendOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("add_dates", &T::add_dates),
            wire::field("trade_bodies", &T::trade_bodies),
            wire::field("amounts", &T::amounts),
            wire::field("items_texts", &T::items_texts),
            wire::field("order_ids", &T::order_ids),
            wire::field("customer_names", &T::customer_names),
            wire::field("phones", &T::phones),
            wire::field("addresses", &T::addresses),
            wire::field("color_types", &T::color_types),
        };
    }
    bool operator==(const KV_ReadTaobaoSendOrder_Reply&) const = default;
};

// Command 40. operation: 0 list, 1 update, 2 insert.
struct KV_TaobaoMappingTab_Request {
    static constexpr std::string_view kName = "KV_TaobaoMappingTab_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T new_taobao_body;
    mox::String_T old_taobao_body;
    mox::String_T item_body;

    static constexpr auto Fields() {
        using T = KV_TaobaoMappingTab_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("operation", &T::operation),
            wire::field("new_taobao_body", &T::new_taobao_body),
            wire::field("old_taobao_body", &T::old_taobao_body),
            wire::field("item_body", &T::item_body),
        };
    }
    bool operator==(const KV_TaobaoMappingTab_Request&) const = default;
};

struct KV_TaobaoMappingTab_Reply {
    static constexpr std::string_view kName = "KV_TaobaoMappingTab_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> taobao_bodies;
    std::vector<mox::String_T> item_bodies;

    static constexpr auto Fields() {
        using T = KV_TaobaoMappingTab_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("taobao_bodies", &T::taobao_bodies),
            wire::field("item_bodies", &T::item_bodies),
        };
    }
    bool operator==(const KV_TaobaoMappingTab_Reply&) const = default;
};

// Command 41, return of a shipped Taobao order.
struct KV_HandleTaobaoSendToReturn_Request {
    static constexpr std::string_view kName = "KV_HandleTaobaoSendToReturn_Request";
    int32_t user_id = 0;
    mox::String_T order_id;
    mox::String_T trade_body;
    mox::String_T color_type;

    static constexpr auto Fields() {
        using T = KV_HandleTaobaoSendToReturn_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("order_id", &T::order_id),
            wire::field("trade_body", &T::trade_body),
            wire::field("color_type", &T::color_type),
        };
    }
    bool operator==(const KV_HandleTaobaoSendToReturn_Request&) const = default;
};

struct KV_HandleTaobaoSendToReturn_Reply {
    static constexpr std::string_view kName = "KV_HandleTaobaoSendToReturn_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleTaobaoSendToReturn_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleTaobaoSendToReturn_Reply&) const = default;
};

// Command 45. operation: 0 list, 1 update, 2 insert.
struct KV_HaiXinMappingTab_Request {
    static constexpr std::string_view kName = "KV_HaiXinMappingTab_Request";
    int32_t user_id = 0;
    int32_t operation = 0;
    mox::String_T haixin_trade_body;
    mox::String_T trade_body;

    static constexpr auto Fields() {
        using T = KV_HaiXinMappingTab_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("operation", &T::operation),
            wire::field("haixin_trade_body", &T::haixin_trade_body),
            wire::field("trade_body", &T::trade_body),
        };
    }
    bool operator==(const KV_HaiXinMappingTab_Request&) const = default;
};

struct KV_HaiXinMappingTab_Reply {
    static constexpr std::string_view kName = "KV_HaiXinMappingTab_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> haixin_trade_bodies;
    std::vector<mox::String_T> trade_bodies;

    static constexpr auto Fields() {
        using T = KV_HaiXinMappingTab_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("haixin_trade_bodies", &T::haixin_trade_bodies),
            wire::field("trade_bodies", &T::trade_bodies),
        };
    }
    bool operator==(const KV_HaiXinMappingTab_Reply&) const = default;
};
