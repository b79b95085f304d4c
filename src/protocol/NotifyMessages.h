#pragma once
// Messages of staff mail and send-goods notices (commands 52-56). Fields are
// in wire order.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/Records.h"

// Command 52: unopened mail of a type (and recipient, when to_id is not empty).
struct KV_MailReceive_Request {
    static constexpr std::string_view kName = "KV_MailReceive_Request";
    mox::String_T type;
    mox::String_T to_id;
    mox::String_T first_day;
    mox::String_T last_day;

    static constexpr auto Fields() {
        using T = KV_MailReceive_Request;
        return std::tuple{
            wire::field("type", &T::type),
            wire::field("to_id", &T::to_id),
            wire::field("first_day", &T::first_day),
            wire::field("last_day", &T::last_day),
        };
    }
    bool operator==(const KV_MailReceive_Request&) const = default;
};

struct KV_MailReceive_Reply {
    static constexpr std::string_view kName = "KV_MailReceive_Reply";
    std::vector<CLetter> letters;
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_MailReceive_Reply;
        return std::tuple{
            wire::field("letters", &T::letters),
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_MailReceive_Reply&) const = default;
};

// Command 53: post one mail (its id is assigned by the database).
struct KV_MailSend_Request {
    static constexpr std::string_view kName = "KV_MailSend_Request";
    CLetter letter;

    static constexpr auto Fields() {
        using T = KV_MailSend_Request;
        return std::tuple{
            wire::field("letter", &T::letter),
        };
    }
    bool operator==(const KV_MailSend_Request&) const = default;
};

struct KV_MailSend_Reply {
    static constexpr std::string_view kName = "KV_MailSend_Reply";
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_MailSend_Reply;
        return std::tuple{
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_MailSend_Reply&) const = default;
};

// Command 54: post a notice (only is_open and context are used).
struct KV_SendGoodsMsgInsert_Request {
    static constexpr std::string_view kName = "KV_SendGoodsMsgInsert_Request";
    CSendGoodsMsg message;

    static constexpr auto Fields() {
        using T = KV_SendGoodsMsgInsert_Request;
        return std::tuple{
            wire::field("message", &T::message),
        };
    }
    bool operator==(const KV_SendGoodsMsgInsert_Request&) const = default;
};

// Command 55: open or close the newest notice.
struct KV_SendGoodsMsgUpdate_Request {
    static constexpr std::string_view kName = "KV_SendGoodsMsgUpdate_Request";
    bool is_open = false;

    static constexpr auto Fields() {
        using T = KV_SendGoodsMsgUpdate_Request;
        return std::tuple{
            wire::field("is_open", &T::is_open),
        };
    }
    bool operator==(const KV_SendGoodsMsgUpdate_Request&) const = default;
};

// Reply of commands 54, 55 and 56 (56 has no request): the newest notices.
struct KV_SendGoodsMsg_Reply {
    static constexpr std::string_view kName = "KV_SendGoodsMsg_Reply";
    std::vector<CSendGoodsMsg> messages;
    mox::String_T error_text;

    static constexpr auto Fields() {
        using T = KV_SendGoodsMsg_Reply;
        return std::tuple{
            wire::field("messages", &T::messages),
            wire::field("error_text", &T::error_text),
        };
    }
    bool operator==(const KV_SendGoodsMsg_Reply&) const = default;
};
