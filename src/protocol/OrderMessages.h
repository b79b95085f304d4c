#pragma once
// Messages of the order commands (16-23, 28, 30, 33, 49, 51). Fields are in
// wire order. A field named unused is carried for the client and not read by
// the server.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/Records.h"

// Commands 16 (waiting), 17 (shipped) and 18 (third party). send_number and
// shipper filter command 17; account_or_phone is the account filter of 16 and
// the phone filter of 17.
struct KV_GoodsTable_Request {
    static constexpr std::string_view kName = "KV_GoodsTable_Request";
    int32_t user_id = 0;
    mox::String_T unused;
    mox::String_T send_number;
    mox::String_T account_or_phone;
    mox::String_T date_from;
    mox::String_T date_to;
    mox::String_T shipper;

    static constexpr auto Fields() {
        using T = KV_GoodsTable_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("unused", &T::unused),
            wire::field("send_number", &T::send_number),
            wire::field("account_or_phone", &T::account_or_phone),
            wire::field("date_from", &T::date_from),
            wire::field("date_to", &T::date_to),
            wire::field("shipper", &T::shipper),
        };
    }
    bool operator==(const KV_GoodsTable_Request&) const = default;
};

// Reply of commands 16, 17, 18 and 49.
struct KV_GoodsTable_Reply {
    static constexpr std::string_view kName = "KV_GoodsTable_Reply";
    mox::String_T error_text;
    std::vector<WaitForSendInfo> rows;

    static constexpr auto Fields() {
        using T = KV_GoodsTable_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("rows", &T::rows),
        };
    }
    bool operator==(const KV_GoodsTable_Reply&) const = default;
};

// Command 19, mark shipped.
struct KV_HandleState_Request {
    static constexpr std::string_view kName = "KV_HandleState_Request";
    int32_t user_id = 0;
    int32_t state = 0;
    mox::String_T shipper_body;
    mox::String_T order_id;
    mox::String_T express_company;
    mox::String_T express_number;
    mox::String_T warehouse_name;
    mox::String_T send_number;
    mox::String_T consignee_name;
    mox::String_T phone;
    mox::String_T address;

    static constexpr auto Fields() {
        using T = KV_HandleState_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("state", &T::state),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("order_id", &T::order_id),
            wire::field("express_company", &T::express_company),
            wire::field("express_number", &T::express_number),
            wire::field("warehouse_name", &T::warehouse_name),
            wire::field("send_number", &T::send_number),
            wire::field("consignee_name", &T::consignee_name),
            wire::field("phone", &T::phone),
            wire::field("address", &T::address),
        };
    }
    bool operator==(const KV_HandleState_Request&) const = default;
};

struct KV_HandleState_Reply {
    static constexpr std::string_view kName = "KV_HandleState_Reply";
    int32_t shipped = 0;
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandleState_Reply;
        return std::tuple{
            wire::field("shipped", &T::shipped),
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandleState_Reply&) const = default;
};

// Commands 20 (drop) and 21 (restore).
struct KV_HandleStateOther_Request {
    static constexpr std::string_view kName = "KV_HandleStateOther_Request";
    int32_t user_id = 0;
    mox::String_T unused_1;
    mox::String_T unused_2;
    mox::String_T send_number;
    mox::String_T shipper_body;
    mox::String_T order_id;

    static constexpr auto Fields() {
        using T = KV_HandleStateOther_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("unused_1", &T::unused_1),
            wire::field("unused_2", &T::unused_2),
            wire::field("send_number", &T::send_number),
            wire::field("shipper_body", &T::shipper_body),
            wire::field("order_id", &T::order_id),
        };
    }
    bool operator==(const KV_HandleStateOther_Request&) const = default;
};

struct KV_HandleStateOther_Reply {
    static constexpr std::string_view kName = "KV_HandleStateOther_Reply";
    mox::String_T error_text;
    int32_t result_code = 0;

    static constexpr auto Fields() {
        using T = KV_HandleStateOther_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("result_code", &T::result_code),
        };
    }
    bool operator==(const KV_HandleStateOther_Reply&) const = default;
};

// Command 22, hand over to a third party.
struct KV_SetStateThirdSent_Request {
    static constexpr std::string_view kName = "KV_SetStateThirdSent_Request";
    mox::String_T send_number;
    mox::String_T express_number;
    mox::String_T express_company;

    static constexpr auto Fields() {
        using T = KV_SetStateThirdSent_Request;
        return std::tuple{
            wire::field("send_number", &T::send_number),
            wire::field("express_number", &T::express_number),
            wire::field("express_company", &T::express_company),
        };
    }
    bool operator==(const KV_SetStateThirdSent_Request&) const = default;
};

struct KV_SetStateThirdSent_Reply {
    static constexpr std::string_view kName = "KV_SetStateThirdSent_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_SetStateThirdSent_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_SetStateThirdSent_Reply&) const = default;
};

// Command 23, dropped orders. The lists are filled column by column; row_markers
// holds one empty text per row with a send number.
struct KV_ReadDropGoods_Request {
    static constexpr std::string_view kName = "KV_ReadDropGoods_Request";
    int32_t user_id = 0;
    mox::String_T date_from;
    mox::String_T date_to;

    static constexpr auto Fields() {
        using T = KV_ReadDropGoods_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("date_from", &T::date_from),
            wire::field("date_to", &T::date_to),
        };
    }
    bool operator==(const KV_ReadDropGoods_Request&) const = default;
};

struct KV_ReadDropGoods_Reply {
    static constexpr std::string_view kName = "KV_ReadDropGoods_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> type_bodies;
    std::vector<mox::String_T> real_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> row_markers;

    static constexpr auto Fields() {
        using T = KV_ReadDropGoods_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("send_numbers", &T::send_numbers),
            wire::field("type_bodies", &T::type_bodies),
            wire::field("real_names", &T::real_names),
            wire::field("phones", &T::phones),
            wire::field("addresses", &T::addresses),
            wire::field("shipper_bodies", &T::shipper_bodies),
            wire::field("order_ids", &T::order_ids),
            wire::field("row_markers", &T::row_markers),
        };
    }
    bool operator==(const KV_ReadDropGoods_Reply&) const = default;
};

// Command 28, correct a tracking number.
struct KV_HandSentExpressNumber_Request {
    static constexpr std::string_view kName = "KV_HandSentExpressNumber_Request";
    int32_t user_id = 0;
    mox::String_T send_number;
    mox::String_T express_number;

    static constexpr auto Fields() {
        using T = KV_HandSentExpressNumber_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("send_number", &T::send_number),
            wire::field("express_number", &T::express_number),
        };
    }
    bool operator==(const KV_HandSentExpressNumber_Request&) const = default;
};

struct KV_HandSentExpressNumber_Reply {
    static constexpr std::string_view kName = "KV_HandSentExpressNumber_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_HandSentExpressNumber_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_HandSentExpressNumber_Reply&) const = default;
};

// Command 30: which order ids are shipped; the three reply lists are parallel.
struct KV_CheckSentOrder_Request {
    static constexpr std::string_view kName = "KV_CheckSentOrder_Request";
    std::vector<mox::String_T> order_ids;

    static constexpr auto Fields() {
        using T = KV_CheckSentOrder_Request;
        return std::tuple{
            wire::field("order_ids", &T::order_ids),
        };
    }
    bool operator==(const KV_CheckSentOrder_Request&) const = default;
};

struct KV_CheckSentOrder_Reply {
    static constexpr std::string_view kName = "KV_CheckSentOrder_Reply";
    mox::String_T error_text;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> express_numbers;
    std::vector<mox::String_T> express_companies;

    static constexpr auto Fields() {
        using T = KV_CheckSentOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("order_ids", &T::order_ids),
            wire::field("express_numbers", &T::express_numbers),
            wire::field("express_companies", &T::express_companies),
        };
    }
    bool operator==(const KV_CheckSentOrder_Reply&) const = default;
};

// Command 33, order import. The twelve lists are parallel, one entry per order.
struct KV_ImportOrder_Request {
    static constexpr std::string_view kName = "KV_ImportOrder_Request";
    int32_t user_id = 0;
    mox::String_T source;
    std::vector<mox::String_T> product_codes;
    std::vector<mox::String_T> consignee_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> provinces;
    std::vector<mox::String_T> cities;
    std::vector<mox::String_T> counties;
    std::vector<mox::String_T> unused_list;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> create_dates;
    std::vector<mox::String_T> prices;
    std::vector<mox::String_T> quantities;

    static constexpr auto Fields() {
        using T = KV_ImportOrder_Request;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("source", &T::source),
            wire::field("product_codes", &T::product_codes),
            wire::field("consignee_names", &T::consignee_names),
            wire::field("phones", &T::phones),
            wire::field("provinces", &T::provinces),
            wire::field("cities", &T::cities),
            wire::field("counties", &T::counties),
            wire::field("unused_list", &T::unused_list),
            wire::field("addresses", &T::addresses),
            wire::field("order_ids", &T::order_ids),
            wire::field("create_dates", &T::create_dates),
            wire::field("prices", &T::prices),
            wire::field("quantities", &T::quantities),
        };
    }
    bool operator==(const KV_ImportOrder_Request&) const = default;
};

struct KV_ImportOrder_Reply {
    static constexpr std::string_view kName = "KV_ImportOrder_Reply";
    mox::String_T error_text;
    int32_t inserted = 0;
    int32_t existing = 0;
    int32_t unmapped = 0;

    static constexpr auto Fields() {
        using T = KV_ImportOrder_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
            wire::field("inserted", &T::inserted),
            wire::field("existing", &T::existing),
            wire::field("unmapped", &T::unmapped),
        };
    }
    bool operator==(const KV_ImportOrder_Reply&) const = default;
};

// Command 49, complete the address of a send number; answered with KV_GoodsTable_Reply.
struct KV_GoodsTable_UpdateWaitforSendOrder_Request {
    static constexpr std::string_view kName = "KV_GoodsTable_UpdateWaitforSendOrder_Request";
    mox::String_T unused;
    mox::String_T send_number;
    mox::String_T province;
    mox::String_T city;
    mox::String_T county;
    mox::String_T address;
    mox::String_T consignee_name;
    mox::String_T phone;

    static constexpr auto Fields() {
        using T = KV_GoodsTable_UpdateWaitforSendOrder_Request;
        return std::tuple{
            wire::field("unused", &T::unused),
            wire::field("send_number", &T::send_number),
            wire::field("province", &T::province),
            wire::field("city", &T::city),
            wire::field("county", &T::county),
            wire::field("address", &T::address),
            wire::field("consignee_name", &T::consignee_name),
            wire::field("phone", &T::phone),
        };
    }
    bool operator==(const KV_GoodsTable_UpdateWaitforSendOrder_Request&) const = default;
};

// Command 51, shipments from an ERP export. The five lists are parallel.
struct KV_ImportErpSend_Request {
    static constexpr std::string_view kName = "KV_ImportErpSend_Request";
    mox::String_T unused;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> status_texts;
    std::vector<mox::String_T> express_companies;
    std::vector<mox::String_T> express_numbers;
    std::vector<mox::String_T> warehouse_names;

    static constexpr auto Fields() {
        using T = KV_ImportErpSend_Request;
        return std::tuple{
            wire::field("unused", &T::unused),
            wire::field("order_ids", &T::order_ids),
            wire::field("status_texts", &T::status_texts),
            wire::field("express_companies", &T::express_companies),
            wire::field("express_numbers", &T::express_numbers),
            wire::field("warehouse_names", &T::warehouse_names),
        };
    }
    bool operator==(const KV_ImportErpSend_Request&) const = default;
};

struct KV_ImportErpSend_Reply {
    static constexpr std::string_view kName = "KV_ImportErpSend_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_ImportErpSend_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_ImportErpSend_Reply&) const = default;
};
