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

namespace protocol {

// Command 52: unopened mail of a type (and recipient, when to_id is not empty).
struct KV_MailReceive_Request {
    mox::String_T type;
    mox::String_T to_id;
    mox::String_T first_day;
    mox::String_T last_day;

    KORVANE_FIELDS(KV_MailReceive_Request, type, to_id, first_day, last_day)
};

struct KV_MailReceive_Reply {
    std::vector<CLetter> letters;
    mox::String_T error_text;

    KORVANE_FIELDS(KV_MailReceive_Reply, letters, error_text)
};

// Command 53: post one mail (its id is assigned by the database).
struct KV_MailSend_Request {
    CLetter letter;

    KORVANE_FIELDS(KV_MailSend_Request, letter)
};

struct KV_MailSend_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_MailSend_Reply, error_text)
};

// Command 54: post a notice (only is_open and context are used).
struct KV_SendGoodsMsgInsert_Request {
    CSendGoodsMsg message;

    KORVANE_FIELDS(KV_SendGoodsMsgInsert_Request, message)
};

// Command 55: open or close the newest notice.
struct KV_SendGoodsMsgUpdate_Request {
    bool is_open = false;

    KORVANE_FIELDS(KV_SendGoodsMsgUpdate_Request, is_open)
};

// Reply of commands 54, 55 and 56 (56 has no request): the newest notices.
struct KV_SendGoodsMsg_Reply {
    std::vector<CSendGoodsMsg> messages;
    mox::String_T error_text;

    KORVANE_FIELDS(KV_SendGoodsMsg_Reply, messages, error_text)
};

}  // namespace protocol
