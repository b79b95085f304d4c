#pragma once
// Messages of version check, login, base information and the page text
// (commands 2, 3, 4 and 36). Fields are in wire order.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/Records.h"

namespace protocol {

// Command 2.
struct KV_Login_Requst {
    mox::String_T account;
    mox::String_T password;
    mox::String_T client_time;

    KORVANE_FIELDS(KV_Login_Requst, account, password, client_time)
};

struct KV_Login_Reply {
    int32_t user_id = 0;
    int32_t authority = 0;
    mox::String_T warehouse_name;
    bool success = false;
    mox::String_T error_text;

    KORVANE_FIELDS(KV_Login_Reply, user_id, authority, warehouse_name, success, error_text)
};

// Command 3. The one reply without an error text.
struct KV_CheckVersion_Request {
    mox::String_T client_version;

    KORVANE_FIELDS(KV_CheckVersion_Request, client_version)
};

struct KV_CheckVersion_Reply {
    bool up_to_date = false;
    mox::String_T current_version;

    KORVANE_FIELDS(KV_CheckVersion_Reply, up_to_date, current_version)
};

// Command 4: all reference data in one answer.
struct KV_BaseInformation_Request {
    KORVANE_FIELDS(KV_BaseInformation_Request)
};

struct KV_BaseInformation_Reply {
    mox::String_T error_text;
    std::vector<ItemInfo> items;
    std::vector<mox::String_T> item_types;
    std::vector<ShipperInfo> shippers;
    std::vector<TradeInfo> set_meals;
    std::vector<RepertoryInfo> warehouses;

    KORVANE_FIELDS(KV_BaseInformation_Reply, error_text, items, item_types, shippers, set_meals,
                   warehouses)
};

// Command 36: the page text's bytes are taken as they are (zero bytes included).
struct KV_AspNetPrint_Request {
    wire::ByteText page_text;

    KORVANE_FIELDS(KV_AspNetPrint_Request, page_text)
};

struct KV_AspNetPrint_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_AspNetPrint_Reply, error_text)
};

}  // namespace protocol
