#pragma once
// The order listings by state: waiting (16), shipped (17), shipped by a third
// party (18) and dropped (23). They only read.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "protocol/OrderMessages.h"
#include "mox/String.h"

namespace orders {

void ReadWaitForSend(CommandContext& ctx, const KV_GoodsTable_Request& request,
                     KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ReadSent(CommandContext& ctx, const KV_GoodsTable_Request& request, KV_GoodsTable_Reply& reply,
              mox::String_T& errorText);
void ReadThirdSent(CommandContext& ctx, const KV_GoodsTable_Request& request,
                   KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ReadDropGoods(CommandContext& ctx, const KV_ReadDropGoods_Request& request,
                   KV_ReadDropGoods_Reply& reply, mox::String_T& errorText);

}  // namespace orders
