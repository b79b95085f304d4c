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

// Command 2.
struct KV_Login_Requst {
    static constexpr std::string_view kName = "KV_Login_Requst";
    mox::String_T account;
    mox::String_T password;
    mox::String_T client_time;

    static constexpr auto Fields() {
        using T = KV_Login_Requst;
        return std::tuple{
            wire::field("account", &T::account),
            wire::field("password", &T::password),
            wire::field("client_time", &T::client_time),
        };
    }
    bool operator==(const KV_Login_Requst&) const = default;
};

struct KV_Login_Reply {
    static constexpr std::string_view kName = "KV_Login_Reply";
    int32_t user_id = 0;
    int32_t authority = 0;
    mox::String_T warehouse_name;
    bool success = false;
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_Login_Reply;
        return std::tuple{
            wire::field("user_id", &T::user_id),
            wire::field("authority", &T::authority),
            wire::field("warehouse_name", &T::warehouse_name),
            wire::field("success", &T::success),
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_Login_Reply&) const = default;
};

// Command 3. The one reply without an error text.
struct KV_CheckVersion_Request {
    static constexpr std::string_view kName = "KV_CheckVersion_Request";
    mox::String_T client_version;

    static constexpr auto Fields() {
        using T = KV_CheckVersion_Request;
        return std::tuple{
            wire::field("client_version", &T::client_version),
        };
    }
    bool operator==(const KV_CheckVersion_Request&) const = default;
};

struct KV_CheckVersion_Reply {
    static constexpr std::string_view kName = "KV_CheckVersion_Reply";
    bool up_to_date = false;
    mox::String_T current_version;

    static constexpr auto Fields() {
        using T = KV_CheckVersion_Reply;
        return std::tuple{
            wire::field("up_to_date", &T::up_to_date),
            wire::field("current_version", &T::current_version),
        };
    }
    bool operator==(const KV_CheckVersion_Reply&) const = default;
};

// Command 4: all reference data in one answer.
struct KV_BaseInformation_Request {
    static constexpr std::string_view kName = "KV_BaseInformation_Request";

    static constexpr auto Fields() { return std::tuple{}; }
    bool operator==(const KV_BaseInformation_Request&) const = default;
};

struct KV_BaseInformation_Reply {
    static constexpr std::string_view kName = "KV_BaseInformation_Reply";
    mox::String_T error_text;
    std::vector<ItemInfo> items;
    std::vector<mox::String_T> item_types;
    std::vector<ShipperInfo> shippers;
    std::vector<TradeInfo> set_meals;
    std::vector<RepertoryInfo> warehouses;

    static constexpr auto Fields() {
        using T = KV_BaseInformation_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text), wire::field("items", &T::items),
            wire::field("item_types", &T::item_types), wire::field("shippers", &T::shippers),
            wire::field("set_meals", &T::set_meals),   wire::field("warehouses", &T::warehouses),
        };
    }
    bool operator==(const KV_BaseInformation_Reply&) const = default;
};

// Command 36: the page text's bytes are taken as they are (zero bytes included).
struct KV_AspNetPrint_Request {
    static constexpr std::string_view kName = "KV_AspNetPrint_Request";
    wire::ByteText page_text;

    static constexpr auto Fields() {
        using T = KV_AspNetPrint_Request;
        return std::tuple{
            wire::field("page_text", &T::page_text),
        };
    }
    bool operator==(const KV_AspNetPrint_Request&) const = default;
};

struct KV_AspNetPrint_Reply {
    static constexpr std::string_view kName = "KV_AspNetPrint_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_AspNetPrint_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_AspNetPrint_Reply&) const = default;
};
