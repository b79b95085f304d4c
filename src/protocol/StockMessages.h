#pragma once
// Messages of stock, print locks, reissues, returns and reprints (commands
// 9-12, 14, 15, 24-27, 29, 31, 32, 34, 35, 42-44, 46-48). Fields are in wire
// order. A field named unused is carried for the client and not read by the
// server.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"

// Command 9, stock additions.
struct KV_ReadStockAdd_Request {
    static constexpr std::string_view kName = "KV_ReadStockAdd_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_ReadStockAdd_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_ReadStockAdd_Request&) const = default;
};

struct KV_ReadStockAdd_Reply {
    static constexpr std::string_view kName = "KV_ReadStockAdd_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> item_bodies;
    std::vector<int32_t> costs;
    std::vector<int32_t> numbers;
    std::vector<mox::String_T> des_sources;
    std::vector<mox::String_T> warehouse_names;

    static constexpr auto Fields() {
        using T = KV_ReadStockAdd_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("add_dates", &T::add_dates),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("costs", &T::costs),
            wire::field("numbers", &T::numbers),
            wire::field("des_sources", &T::des_sources),
            wire::field("warehouse_names", &T::warehouse_names),
        };
    }
    bool operator==(const KV_ReadStockAdd_Reply&) const = default;
};

// Command 10, record a stock addition.
struct KV_HandleStock_Request {
    static constexpr std::string_view kName = "KV_HandleStock_Request";
    int32_t user_id = 0;
    mox::String_T item_body;
    float cost = 0.0f;
    int32_t number = 0;
    mox::String_T source;
    mox::String_T warehouse_name;

    static constexpr auto Fields() {
        using T = KV_HandleStock_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id), wire::field("item_body", &T::item_body),
            wire::field("cost", &T::cost),       wire::field("number", &T::number),
            wire::field("source", &T::source),   wire::field("warehouse_name", &T::warehouse_name),
        };
    }
    bool operator==(const KV_HandleStock_Request&) const = default;
};

struct KV_HandleStock_Reply {
    static constexpr std::string_view kName = "KV_HandleStock_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleStock_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleStock_Reply&) const = default;
};

// Command 11, consumption (repairs excluded).
struct KV_StockExpend_Request {
    static constexpr std::string_view kName = "KV_StockExpend_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_StockExpend_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_StockExpend_Request&) const = default;
};

struct KV_StockExpend_Reply {
    static constexpr std::string_view kName = "KV_StockExpend_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> expend_dates;
    std::vector<mox::String_T> item_bodies;
    std::vector<int32_t> expend_nums;
    std::vector<mox::String_T> descriptions;
    std::vector<mox::String_T> warehouse_names;

    static constexpr auto Fields() {
        using T = KV_StockExpend_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("expend_dates", &T::expend_dates),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("expend_nums", &T::expend_nums),
            wire::field("descriptions", &T::descriptions),
            wire::field("warehouse_names", &T::warehouse_names),
        };
    }
    bool operator==(const KV_StockExpend_Reply&) const = default;
};

// Command 12, record a consumption.
struct KV_HandleStockExpend_Request {
    static constexpr std::string_view kName = "KV_HandleStockExpend_Request";
    int32_t user_id = 0;
    mox::String_T item_body;
    int32_t number = 0;
    mox::String_T description;
    mox::String_T warehouse_name;

    static constexpr auto Fields() {
        using T = KV_HandleStockExpend_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("item_body", &T::item_body),
            wire::field("number", &T::number),
            wire::field("description", &T::description),
            wire::field("warehouse_name", &T::warehouse_name),
        };
    }
    bool operator==(const KV_HandleStockExpend_Request&) const = default;
};

struct KV_HandleStockExpend_Reply {
    static constexpr std::string_view kName = "KV_HandleStockExpend_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleStockExpend_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleStockExpend_Reply&) const = default;
};

// Command 14, stock overview: one entry per listed item in every list.
struct KV_StockQuery_Request {
    static constexpr std::string_view kName = "KV_StockQuery_Request";
    int32_t user_id = 0;

    static constexpr auto Fields() {
        using T = KV_StockQuery_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
        };
    }
    bool operator==(const KV_StockQuery_Request&) const = default;
};

struct KV_StockQuery_Reply {
    static constexpr std::string_view kName = "KV_StockQuery_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> item_bodies;
    std::vector<float> total_costs;
    std::vector<int32_t> units_added;
    std::vector<int32_t> units_consumed;
    std::vector<int32_t> units_sent;
    std::vector<int32_t> units_returned;
    std::vector<int32_t> units_on_hand;
    std::vector<int32_t> stock_values;
    std::vector<int32_t> orders_waiting;
    std::vector<int32_t> orders_last_week;
    std::vector<float> ratios;
    std::vector<int32_t> prices;

    static constexpr auto Fields() {
        using T = KV_StockQuery_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("total_costs", &T::total_costs),
            wire::field("units_added", &T::units_added),
            wire::field("units_consumed", &T::units_consumed),
            wire::field("units_sent", &T::units_sent),
            wire::field("units_returned", &T::units_returned),
            wire::field("units_on_hand", &T::units_on_hand),
            wire::field("stock_values", &T::stock_values),
            wire::field("orders_waiting", &T::orders_waiting),
            wire::field("orders_last_week", &T::orders_last_week),
            wire::field("ratios", &T::ratios),
            wire::field("prices", &T::prices),
        };
    }
    bool operator==(const KV_StockQuery_Reply&) const = default;
};

// Command 15, stock per warehouse now (decimal texts).
struct KV_ReadRepertoryQuery_Request {
    static constexpr std::string_view kName = "KV_ReadRepertoryQuery_Request";
    int32_t user_id = 0;

    static constexpr auto Fields() {
        using T = KV_ReadRepertoryQuery_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
        };
    }
    bool operator==(const KV_ReadRepertoryQuery_Request&) const = default;
};

struct KV_ReadRepertoryQuery_Reply {
    static constexpr std::string_view kName = "KV_ReadRepertoryQuery_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> item_bodies;
    std::vector<mox::String_T> shanghai_stocks;
    std::vector<mox::String_T> suzhou_stocks;
    std::vector<mox::String_T> huzhou_stocks;
    std::vector<mox::String_T> total_stocks;

    static constexpr auto Fields() {
        using T = KV_ReadRepertoryQuery_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("shanghai_stocks", &T::shanghai_stocks),
            wire::field("suzhou_stocks", &T::suzhou_stocks),
            wire::field("huzhou_stocks", &T::huzhou_stocks),
            wire::field("total_stocks", &T::total_stocks),
        };
    }
    bool operator==(const KV_ReadRepertoryQuery_Reply&) const = default;
};

// Command 24, returns.
struct KV_ReadReturnGoods_Request {
    static constexpr std::string_view kName = "KV_ReadReturnGoods_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;
    mox::String_T shipper;

    static constexpr auto Fields() {
        using T = KV_ReadReturnGoods_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
            wire::field("shipper", &T::shipper),
        };
    }
    bool operator==(const KV_ReadReturnGoods_Request&) const = default;
};

struct KV_ReadReturnGoods_Reply {
    static constexpr std::string_view kName = "KV_ReadReturnGoods_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reasons;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> warehouse_names;

    static constexpr auto Fields() {
        using T = KV_ReadReturnGoods_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("add_dates", &T::add_dates),
            wire::field("reasons", &T::reasons),
            wire::field("send_numbers", &T::send_numbers),
            wire::field("customer_names", &T::customer_names),
            wire::field("phones", &T::phones),
            wire::field("shipper_bodies", &T::shipper_bodies),
            wire::field("item_bodies_1", &T::item_bodies_1),
            wire::field("item_bodies_2", &T::item_bodies_2),
            wire::field("item_bodies_3", &T::item_bodies_3),
            wire::field("warehouse_names", &T::warehouse_names),
        };
    }
    bool operator==(const KV_ReadReturnGoods_Reply&) const = default;
};

// Command 25, reissues.
struct KV_ReadReissue_Request {
    static constexpr std::string_view kName = "KV_ReadReissue_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_ReadReissue_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_ReadReissue_Request&) const = default;
};

struct KV_ReadReissue_Reply {
    static constexpr std::string_view kName = "KV_ReadReissue_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reasons;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> new_send_numbers;

    static constexpr auto Fields() {
        using T = KV_ReadReissue_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("add_dates", &T::add_dates),
            wire::field("reasons", &T::reasons),
            wire::field("send_numbers", &T::send_numbers),
            wire::field("customer_names", &T::customer_names),
            wire::field("phones", &T::phones),
            wire::field("shipper_bodies", &T::shipper_bodies),
            wire::field("item_bodies_1", &T::item_bodies_1),
            wire::field("item_bodies_2", &T::item_bodies_2),
            wire::field("item_bodies_3", &T::item_bodies_3),
            wire::field("new_send_numbers", &T::new_send_numbers),
        };
    }
    bool operator==(const KV_ReadReissue_Reply&) const = default;
};

// Command 26, record a return; extra_text_1 and extra_text_2 are stored as sent.
struct KV_HandleReturnGoods_Request {
    static constexpr std::string_view kName = "KV_HandleReturnGoods_Request";
    int32_t user_id = 0;
    mox::String_T reason;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;
    mox::String_T warehouse_name;
    mox::String_T extra_text_1;
    mox::String_T extra_text_2;

    static constexpr auto Fields() {
        using T = KV_HandleReturnGoods_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("reason", &T::reason),
            wire::field("send_number", &T::send_number),
            wire::field("customer_name", &T::customer_name),
            wire::field("phone", &T::phone),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("item_body_1", &T::item_body_1),
            wire::field("item_body_2", &T::item_body_2),
            wire::field("item_body_3", &T::item_body_3),
            wire::field("warehouse_name", &T::warehouse_name),
            wire::field("extra_text_1", &T::extra_text_1),
            wire::field("extra_text_2", &T::extra_text_2),
        };
    }
    bool operator==(const KV_HandleReturnGoods_Request&) const = default;
};

struct KV_HandleReturnGoods_Reply {
    static constexpr std::string_view kName = "KV_HandleReturnGoods_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleReturnGoods_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleReturnGoods_Reply&) const = default;
};

// Command 27, record a reissue.
struct KV_HandleReissue_Request {
    static constexpr std::string_view kName = "KV_HandleReissue_Request";
    int32_t user_id = 0;
    mox::String_T reason;
    mox::String_T source_send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;
    mox::String_T address;

    static constexpr auto Fields() {
        using T = KV_HandleReissue_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("reason", &T::reason),
            wire::field("source_send_number", &T::source_send_number),
            wire::field("customer_name", &T::customer_name),
            wire::field("phone", &T::phone),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("item_body_1", &T::item_body_1),
            wire::field("item_body_2", &T::item_body_2),
            wire::field("item_body_3", &T::item_body_3),
            wire::field("address", &T::address),
        };
    }
    bool operator==(const KV_HandleReissue_Request&) const = default;
};

struct KV_HandleReissue_Reply {
    static constexpr std::string_view kName = "KV_HandleReissue_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleReissue_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleReissue_Reply&) const = default;
};

// Command 29, look up the order to reissue.
struct KV_CheckReissue_Request {
    static constexpr std::string_view kName = "KV_CheckReissue_Request";
    int32_t user_id = 0;
    mox::String_T send_number;

    static constexpr auto Fields() {
        using T = KV_CheckReissue_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("send_number", &T::send_number),
        };
    }
    bool operator==(const KV_CheckReissue_Request&) const = default;
};

struct KV_CheckReissue_Reply {
    static constexpr std::string_view kName = "KV_CheckReissue_Reply";
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T address;
    mox::String_T shipper_body;
    mox::String_T order_type;

    static constexpr auto Fields() {
        using T = KV_CheckReissue_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("send_number", &T::send_number),
            wire::field("customer_name", &T::customer_name),
            wire::field("phone", &T::phone),
            wire::field("address", &T::address),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("order_type", &T::order_type),
        };
    }
    bool operator==(const KV_CheckReissue_Reply&) const = default;
};

// Command 31, look up the returned order.
struct KV_CheckReturnGoods_Request {
    static constexpr std::string_view kName = "KV_CheckReturnGoods_Request";
    int32_t user_id = 0;
    mox::String_T send_number;

    static constexpr auto Fields() {
        using T = KV_CheckReturnGoods_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("send_number", &T::send_number),
        };
    }
    bool operator==(const KV_CheckReturnGoods_Request&) const = default;
};

struct KV_CheckReturnGoods_Reply {
    static constexpr std::string_view kName = "KV_CheckReturnGoods_Reply";
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T address;
    mox::String_T shipper_body;
    mox::String_T order_type;
    mox::String_T order_id;

    static constexpr auto Fields() {
        using T = KV_CheckReturnGoods_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("send_number", &T::send_number),
            wire::field("customer_name", &T::customer_name),
            wire::field("phone", &T::phone),
            wire::field("address", &T::address),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("order_type", &T::order_type),
            wire::field("order_id", &T::order_id),
        };
    }
    bool operator==(const KV_CheckReturnGoods_Reply&) const = default;
};

// Command 32, the items of a reissue order.
struct KV_ReadReissueData_Request {
    static constexpr std::string_view kName = "KV_ReadReissueData_Request";
    int32_t user_id = 0;
    mox::String_T send_number;

    static constexpr auto Fields() {
        using T = KV_ReadReissueData_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("send_number", &T::send_number),
        };
    }
    bool operator==(const KV_ReadReissueData_Request&) const = default;
};

struct KV_ReadReissueData_Reply {
    static constexpr std::string_view kName = "KV_ReadReissueData_Reply";
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;

    static constexpr auto Fields() {
        using T = KV_ReadReissueData_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("send_number", &T::send_number),
            wire::field("item_body_1", &T::item_body_1),
            wire::field("item_body_2", &T::item_body_2),
            wire::field("item_body_3", &T::item_body_3),
        };
    }
    bool operator==(const KV_ReadReissueData_Reply&) const = default;
};

// Command 34, print lock on one send number; the outcome is the error text.
struct KV_PrintLockCheck_Request {
    static constexpr std::string_view kName = "KV_PrintLockCheck_Request";
    int32_t user_id = 0;
    mox::String_T unused;
    mox::String_T send_number;

    static constexpr auto Fields() {
        using T = KV_PrintLockCheck_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("unused", &T::unused),
            wire::field("send_number", &T::send_number),
        };
    }
    bool operator==(const KV_PrintLockCheck_Request&) const = default;
};

struct KV_PrintLockCheck_Reply {
    static constexpr std::string_view kName = "KV_PrintLockCheck_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_PrintLockCheck_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_PrintLockCheck_Reply&) const = default;
};

// Command 35, a notice without reply: release the user's print lock.
struct KV_PrintFreeLock_Notice {
    static constexpr std::string_view kName = "KV_PrintFreeLock_Notice";
    int32_t user_id = 0;

    static constexpr auto Fields() {
        using T = KV_PrintFreeLock_Notice;
        return std::tuple{
            wire::field("user_id", &T::user_id),
        };
    }
    bool operator==(const KV_PrintFreeLock_Notice&) const = default;
};

// Command 42, print locks on a list of send numbers.
struct KV_BulkPrintLockCheck_Request {
    static constexpr std::string_view kName = "KV_BulkPrintLockCheck_Request";
    int32_t user_id = 0;
    std::vector<mox::String_T> send_numbers;

    static constexpr auto Fields() {
        using T = KV_BulkPrintLockCheck_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("send_numbers", &T::send_numbers),
        };
    }
    bool operator==(const KV_BulkPrintLockCheck_Request&) const = default;
};

struct KV_BulkPrintLockCheck_Reply {
    static constexpr std::string_view kName = "KV_BulkPrintLockCheck_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_BulkPrintLockCheck_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_BulkPrintLockCheck_Reply&) const = default;
};

// Command 43, repairs.
struct KV_SendRepair_Request {
    static constexpr std::string_view kName = "KV_SendRepair_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_SendRepair_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_SendRepair_Request&) const = default;
};

struct KV_SendRepair_Reply {
    static constexpr std::string_view kName = "KV_SendRepair_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> expend_dates;
    std::vector<mox::String_T> item_bodies;
    std::vector<int32_t> expend_nums;
    std::vector<mox::String_T> descriptions;
    std::vector<mox::String_T> warehouse_names;

    static constexpr auto Fields() {
        using T = KV_SendRepair_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("expend_dates", &T::expend_dates),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("expend_nums", &T::expend_nums),
            wire::field("descriptions", &T::descriptions),
            wire::field("warehouse_names", &T::warehouse_names),
        };
    }
    bool operator==(const KV_SendRepair_Reply&) const = default;
};

// Command 44, record a repair.
struct KV_HandleSendRepair_Request {
    static constexpr std::string_view kName = "KV_HandleSendRepair_Request";
    int32_t user_id = 0;
    mox::String_T item_body;
    int32_t number = 0;
    mox::String_T unused;
    mox::String_T warehouse_name;

    static constexpr auto Fields() {
        using T = KV_HandleSendRepair_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("item_body", &T::item_body),
            wire::field("number", &T::number),
            wire::field("unused", &T::unused),
            wire::field("warehouse_name", &T::warehouse_name),
        };
    }
    bool operator==(const KV_HandleSendRepair_Request&) const = default;
};

struct KV_HandleSendRepair_Reply {
    static constexpr std::string_view kName = "KV_HandleSendRepair_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleSendRepair_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleSendRepair_Reply&) const = default;
};

// Command 46, reprints.
struct KV_ReprintOrder_Request {
    static constexpr std::string_view kName = "KV_ReprintOrder_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_ReprintOrder_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_ReprintOrder_Request&) const = default;
};

struct KV_ReprintOrder_Reply {
    static constexpr std::string_view kName = "KV_ReprintOrder_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reprint_send_numbers;
    std::vector<mox::String_T> real_names;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> send_numbers;

    static constexpr auto Fields() {
        using T = KV_ReprintOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("add_dates", &T::add_dates),
            wire::field("reprint_send_numbers", &T::reprint_send_numbers),
            wire::field("real_names", &T::real_names),
            wire::field("addresses", &T::addresses),
            wire::field("phones", &T::phones),
            wire::field("shippers", &T::shippers),
            wire::field("item_bodies_1", &T::item_bodies_1),
            wire::field("item_bodies_2", &T::item_bodies_2),
            wire::field("item_bodies_3", &T::item_bodies_3),
            wire::field("send_numbers", &T::send_numbers),
        };
    }
    bool operator==(const KV_ReprintOrder_Reply&) const = default;
};

// Command 47, record a reprint.
struct KV_HandleReprintOrder_Request {
    static constexpr std::string_view kName = "KV_HandleReprintOrder_Request";
    mox::String_T reprint_send_number;
    mox::String_T customer_name;
    mox::String_T address;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_1;
    mox::String_T item_2;
    mox::String_T item_3;
    mox::String_T send_number;

    static constexpr auto Fields() {
        using T = KV_HandleReprintOrder_Request;
        return std::tuple{
            wire::field("reprint_send_number", &T::reprint_send_number),
            wire::field("customer_name", &T::customer_name),
            wire::field("address", &T::address),
            wire::field("phone", &T::phone),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("item_1", &T::item_1),
            wire::field("item_2", &T::item_2),
            wire::field("item_3", &T::item_3),
            wire::field("send_number", &T::send_number),
        };
    }
    bool operator==(const KV_HandleReprintOrder_Request&) const = default;
};

struct KV_HandleReprintOrder_Reply {
    static constexpr std::string_view kName = "KV_HandleReprintOrder_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleReprintOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleReprintOrder_Reply&) const = default;
};

// Command 48, stored snapshot rows.
struct KV_ReadRepertoryQuerySave_Request {
    static constexpr std::string_view kName = "KV_ReadRepertoryQuerySave_Request";
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    static constexpr auto Fields() {
        using T = KV_ReadRepertoryQuerySave_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("start_date", &T::start_date),
            wire::field("end_date", &T::end_date),
        };
    }
    bool operator==(const KV_ReadRepertoryQuerySave_Request&) const = default;
};

struct KV_ReadRepertoryQuerySave_Reply {
    static constexpr std::string_view kName = "KV_ReadRepertoryQuerySave_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> item_bodies;
    std::vector<mox::String_T> shanghai_stocks;
    std::vector<mox::String_T> suzhou_stocks;
    std::vector<mox::String_T> huzhou_stocks;
    std::vector<mox::String_T> total_stocks;
    std::vector<mox::String_T> save_times;

    static constexpr auto Fields() {
        using T = KV_ReadRepertoryQuerySave_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("item_bodies", &T::item_bodies),
            wire::field("shanghai_stocks", &T::shanghai_stocks),
            wire::field("suzhou_stocks", &T::suzhou_stocks),
            wire::field("huzhou_stocks", &T::huzhou_stocks),
            wire::field("total_stocks", &T::total_stocks),
            wire::field("save_times", &T::save_times),
        };
    }
    bool operator==(const KV_ReadRepertoryQuerySave_Reply&) const = default;
};
