#pragma once
// The order listings by state: waiting (16), shipped (17), shipped by a third
// party (18) and dropped (23). They only read.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/OrderMessages.h"

namespace orders {

void ReadWaitForSend(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
                     protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ReadSent(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
              protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ReadThirdSent(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
                   protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ReadDropGoods(core::CommandContext& ctx, const protocol::KV_ReadDropGoods_Request& request,
                   protocol::KV_ReadDropGoods_Reply& reply, mox::String_T& errorText);

}  // namespace orders
