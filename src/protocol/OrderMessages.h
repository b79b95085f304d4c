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

namespace protocol {

// Commands 16 (waiting), 17 (shipped) and 18 (third party). send_number and
// shipper filter command 17; account_or_phone is the account filter of 16 and
// the phone filter of 17.
struct KV_GoodsTable_Request {
    int32_t user_id = 0;
    mox::String_T unused;
    mox::String_T send_number;
    mox::String_T account_or_phone;
    mox::String_T date_from;
    mox::String_T date_to;
    mox::String_T shipper;

    KORVANE_FIELDS(KV_GoodsTable_Request, user_id, unused, send_number, account_or_phone, date_from,
                   date_to, shipper)
};

// Reply of commands 16, 17, 18 and 49.
struct KV_GoodsTable_Reply {
    mox::String_T error_text;
    std::vector<WaitForSendInfo> rows;

    KORVANE_FIELDS(KV_GoodsTable_Reply, error_text, rows)
};

// Command 19, mark shipped.
struct KV_HandleState_Request {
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

    KORVANE_FIELDS(KV_HandleState_Request, user_id, state, shipper_body, order_id, express_company,
                   express_number, warehouse_name, send_number, consignee_name, phone, address)
};

struct KV_HandleState_Reply {
    int32_t shipped = 0;
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleState_Reply, shipped, error_text)
};

// Commands 20 (drop) and 21 (restore).
struct KV_HandleStateOther_Request {
    int32_t user_id = 0;
    mox::String_T unused_1;
    mox::String_T unused_2;
    mox::String_T send_number;
    mox::String_T shipper_body;
    mox::String_T order_id;

    KORVANE_FIELDS(KV_HandleStateOther_Request, user_id, unused_1, unused_2, send_number,
                   shipper_body, order_id)
};

struct KV_HandleStateOther_Reply {
    mox::String_T error_text;
    int32_t result_code = 0;

    KORVANE_FIELDS(KV_HandleStateOther_Reply, error_text, result_code)
};

// Command 22, hand over to a third party.
struct KV_SetStateThirdSent_Request {
    mox::String_T send_number;
    mox::String_T express_number;
    mox::String_T express_company;

    KORVANE_FIELDS(KV_SetStateThirdSent_Request, send_number, express_number, express_company)
};

struct KV_SetStateThirdSent_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_SetStateThirdSent_Reply, error_text)
};

// Command 23, dropped orders. The lists are filled column by column; row_markers
// holds one empty text per row with a send number.
struct KV_ReadDropGoods_Request {
    int32_t user_id = 0;
    mox::String_T date_from;
    mox::String_T date_to;

    KORVANE_FIELDS(KV_ReadDropGoods_Request, user_id, date_from, date_to)
};

struct KV_ReadDropGoods_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> type_bodies;
    std::vector<mox::String_T> real_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> row_markers;

    KORVANE_FIELDS(KV_ReadDropGoods_Reply, error_text, send_numbers, type_bodies, real_names,
                   phones, addresses, shipper_bodies, order_ids, row_markers)
};

// Command 28, correct a tracking number.
struct KV_HandSentExpressNumber_Request {
    int32_t user_id = 0;
    mox::String_T send_number;
    mox::String_T express_number;

    KORVANE_FIELDS(KV_HandSentExpressNumber_Request, user_id, send_number, express_number)
};

struct KV_HandSentExpressNumber_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandSentExpressNumber_Reply, error_text)
};

// Command 30: which order ids are shipped; the three reply lists are parallel.
struct KV_CheckSentOrder_Request {
    std::vector<mox::String_T> order_ids;

    KORVANE_FIELDS(KV_CheckSentOrder_Request, order_ids)
};

struct KV_CheckSentOrder_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> express_numbers;
    std::vector<mox::String_T> express_companies;

    KORVANE_FIELDS(KV_CheckSentOrder_Reply, error_text, order_ids, express_numbers,
                   express_companies)
};

// Command 33, order import. The twelve lists are parallel, one entry per order.
struct KV_ImportOrder_Request {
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

    KORVANE_FIELDS(KV_ImportOrder_Request, user_id, source, product_codes, consignee_names, phones,
                   provinces, cities, counties, unused_list, addresses, order_ids, create_dates,
                   prices, quantities)
};

struct KV_ImportOrder_Reply {
    mox::String_T error_text;
    int32_t inserted = 0;
    int32_t existing = 0;
    int32_t unmapped = 0;

    KORVANE_FIELDS(KV_ImportOrder_Reply, error_text, inserted, existing, unmapped)
};

// Command 49, complete the address of a send number; answered with KV_GoodsTable_Reply.
struct KV_GoodsTable_UpdateWaitforSendOrder_Request {
    mox::String_T unused;
    mox::String_T send_number;
    mox::String_T province;
    mox::String_T city;
    mox::String_T county;
    mox::String_T address;
    mox::String_T consignee_name;
    mox::String_T phone;

    KORVANE_FIELDS(KV_GoodsTable_UpdateWaitforSendOrder_Request, unused, send_number, province,
                   city, county, address, consignee_name, phone)
};

// Command 51, shipments from an ERP export. The five lists are parallel.
struct KV_ImportErpSend_Request {
    mox::String_T unused;
    std::vector<mox::String_T> order_ids;
    std::vector<mox::String_T> status_texts;
    std::vector<mox::String_T> express_companies;
    std::vector<mox::String_T> express_numbers;
    std::vector<mox::String_T> warehouse_names;

    KORVANE_FIELDS(KV_ImportErpSend_Request, unused, order_ids, status_texts, express_companies,
                   express_numbers, warehouse_names)
};

struct KV_ImportErpSend_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_ImportErpSend_Reply, error_text)
};

}  // namespace protocol
