#pragma once
// Two message boards shared by the back-office users: staff mail (52 reads
// unopened mail, 53 posts one) and send-goods notices, of which at most one
// is open at a time (54 posts one and closes the others, 55 opens or closes
// the newest, 56 lists the newest 30). Any logged-in user may use them; an
// unusable connection is logged and the statements are tried regardless.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "protocol/NotifyMessages.h"
#include "mox/String.h"

namespace notify {

// How many notices a listing carries.
inline constexpr int kNoticeListLength = 30;

void ReadMailByType(CommandContext& ctx, const KV_MailReceive_Request& request,
                    KV_MailReceive_Reply& reply, mox::String_T& errorText);
void WriteMail(CommandContext& ctx, const KV_MailSend_Request& request, KV_MailSend_Reply& reply,
               mox::String_T& errorText);
void SendGoodsMsgInsert(CommandContext& ctx, const KV_SendGoodsMsgInsert_Request& request,
                        KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText);
void SendGoodsMsgUpdate(CommandContext& ctx, const KV_SendGoodsMsgUpdate_Request& request,
                        KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText);
// Command 56 carries no request.
void SendGoodsMsgRequest(CommandContext& ctx, KV_SendGoodsMsg_Reply& reply,
                         mox::String_T& errorText);

}  // namespace notify
