#pragma once
// Records carried inside messages. They are also the in-memory form of the
// reference caches, so their defaults are the values a fresh row starts from.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "mox/String.h"
#include "protocol/Codec.h"

// One item row.
struct ItemInfo {
    static constexpr std::string_view kName = "ItemInfo";
    mox::String_T item_name;  // the key
    mox::String_T item_body;
    mox::String_T item_type;
    mox::String_T shipper;
    int32_t price = -1;  // -1: the row has no price
    mox::String_T sku;

    static constexpr auto Fields() {
        using T = ItemInfo;
        return std::tuple{
            wire::field("item_name", &T::item_name), wire::field("item_body", &T::item_body),
            wire::field("item_type", &T::item_type), wire::field("shipper", &T::shipper),
            wire::field("price", &T::price),         wire::field("sku", &T::sku),
        };
    }
    bool operator==(const ItemInfo&) const = default;
};

// One set-meal row. A default TradeInfo is what a lookup miss returns.
struct TradeInfo {
    static constexpr std::string_view kName = "TradeInfo";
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

    static constexpr auto Fields() {
        using T = TradeInfo;
        return std::tuple{
            wire::field("trade_name", &T::trade_name), wire::field("trade_body", &T::trade_body),
            wire::field("trade_type", &T::trade_type), wire::field("item_1", &T::item_1),
            wire::field("item_2", &T::item_2),         wire::field("item_3", &T::item_3),
            wire::field("valid", &T::valid),           wire::field("price", &T::price),
            wire::field("item_1_num", &T::item_1_num), wire::field("item_2_num", &T::item_2_num),
            wire::field("item_3_num", &T::item_3_num), wire::field("sku", &T::sku),
        };
    }
    bool operator==(const TradeInfo&) const = default;
};

// One warehouse row, all texts.
struct RepertoryInfo {
    static constexpr std::string_view kName = "RepertoryInfo";
    mox::String_T repertory_id;  // the key, as text
    mox::String_T repertory_name;
    mox::String_T express_address_1;
    mox::String_T express_address_2;
    mox::String_T express_address_3;
    mox::String_T express_phone;
    mox::String_T express_address_info;

    static constexpr auto Fields() {
        using T = RepertoryInfo;
        return std::tuple{
            wire::field("repertory_id", &T::repertory_id),
            wire::field("repertory_name", &T::repertory_name),
            wire::field("express_address_1", &T::express_address_1),
            wire::field("express_address_2", &T::express_address_2),
            wire::field("express_address_3", &T::express_address_3),
            wire::field("express_phone", &T::express_phone),
            wire::field("express_address_info", &T::express_address_info),
        };
    }
    bool operator==(const RepertoryInfo&) const = default;
};

// One shipper as the base information sends it.
struct ShipperInfo {
    static constexpr std::string_view kName = "ShipperInfo";
    mox::String_T shipper;
    mox::String_T shipper_body;
    int32_t able = 0;  // always sent as 0

    static constexpr auto Fields() {
        using T = ShipperInfo;
        return std::tuple{
            wire::field("shipper", &T::shipper),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("able", &T::able),
        };
    }
    bool operator==(const ShipperInfo&) const = default;
};

// One order row as the client shows it.
struct WaitForSendInfo {
    static constexpr std::string_view kName = "WaitForSendInfo";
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

    static constexpr auto Fields() {
        using T = WaitForSendInfo;
        return std::tuple{
            wire::field("send_number", &T::send_number),
            wire::field("type", &T::type),
            wire::field("type_body", &T::type_body),
            wire::field("real_name", &T::real_name),
            wire::field("phone", &T::phone),
            wire::field("address", &T::address),
            wire::field("shipper", &T::shipper),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("order_id", &T::order_id),
            wire::field("state", &T::state),
            wire::field("express_company", &T::express_company),
            wire::field("express_num", &T::express_num),
            wire::field("user_account", &T::user_account),
            wire::field("item_name_1", &T::item_name_1),
            wire::field("item_name_2", &T::item_name_2),
            wire::field("item_name_3", &T::item_name_3),
            wire::field("repertory_id", &T::repertory_id),
            wire::field("repertory_name", &T::repertory_name),
            wire::field("province", &T::province),
            wire::field("city", &T::city),
            wire::field("county", &T::county),
            wire::field("finally_print_time", &T::finally_print_time),
            wire::field("price", &T::price),
            wire::field("num", &T::num),
            wire::field("create_date", &T::create_date),
        };
    }
    bool operator==(const WaitForSendInfo&) const = default;
};

// One staff mail.
struct CLetter {
    static constexpr std::string_view kName = "CLetter";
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

    static constexpr auto Fields() {
        using T = CLetter;
        return std::tuple{
            wire::field("unused", &T::unused),       wire::field("id", &T::id),
            wire::field("server_id", &T::server_id), wire::field("is_open", &T::is_open),
            wire::field("type", &T::type),           wire::field("from_id", &T::from_id),
            wire::field("to_id", &T::to_id),         wire::field("title", &T::title),
            wire::field("context", &T::context),     wire::field("time", &T::time),
        };
    }
    bool operator==(const CLetter&) const = default;
};

// One send-goods notice.
struct CSendGoodsMsg {
    static constexpr std::string_view kName = "CSendGoodsMsg";
    mox::String_T unused;  // carried for the client; the server neither reads nor sets it
    int32_t id = 0;
    bool is_open = false;
    mox::String_T type;
    mox::String_T title;
    mox::String_T context;
    mox::String_T create_time;

    static constexpr auto Fields() {
        using T = CSendGoodsMsg;
        return std::tuple{
            wire::field("unused", &T::unused),
            wire::field("id", &T::id),
            wire::field("is_open", &T::is_open),
            wire::field("type", &T::type),
            wire::field("title", &T::title),
            wire::field("context", &T::context),
            wire::field("create_time", &T::create_time),
        };
    }
    bool operator==(const CSendGoodsMsg&) const = default;
};
