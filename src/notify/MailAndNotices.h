#pragma once
// Two message boards shared by the back-office users: staff mail (52 reads
// unopened mail, 53 posts one) and send-goods notices, of which at most one
// is open at a time (54 posts one and closes the others, 55 opens or closes
// the newest, 56 lists the newest 30). Any logged-in user may use them; an
// unusable connection is logged and the statements are tried regardless.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/NotifyMessages.h"

namespace notify {

// How many notices a listing carries.
inline constexpr int kNoticeListLength = 30;

void ReadMailByType(core::CommandContext& ctx, const protocol::KV_MailReceive_Request& request,
                    protocol::KV_MailReceive_Reply& reply, mox::String_T& errorText);
void WriteMail(core::CommandContext& ctx, const protocol::KV_MailSend_Request& request,
               protocol::KV_MailSend_Reply& reply, mox::String_T& errorText);
void SendGoodsMsgInsert(core::CommandContext& ctx,
                        const protocol::KV_SendGoodsMsgInsert_Request& request,
                        protocol::KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText);
void SendGoodsMsgUpdate(core::CommandContext& ctx,
                        const protocol::KV_SendGoodsMsgUpdate_Request& request,
                        protocol::KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText);
// Command 56 carries no request.
void SendGoodsMsgRequest(core::CommandContext& ctx, protocol::KV_SendGoodsMsg_Reply& reply,
                         mox::String_T& errorText);

}  // namespace notify
