#pragma once
// Stock movements: additions (9, 10), consumption (11, 12) and repairs (43,
// 44), the b and c terms of every stock figure. A repair is a consumption row
// whose description is "送修". Rows are only ever appended.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "protocol/StockMessages.h"
#include "mox/String.h"

namespace stock {

// Listings, newest first, over the request's days when both are given.
void ReadStockAdd(CommandContext& ctx, const KV_ReadStockAdd_Request& request,
                  KV_ReadStockAdd_Reply& reply, mox::String_T& errorText);
void ReadStockExpend(CommandContext& ctx, const KV_StockExpend_Request& request,
                     KV_StockExpend_Reply& reply, mox::String_T& errorText);
void ReadSendRepair(CommandContext& ctx, const KV_SendRepair_Request& request,
                    KV_SendRepair_Reply& reply, mox::String_T& errorText);

// One row each, dated today.
void HandleStock(CommandContext& ctx, const KV_HandleStock_Request& request,
                 KV_HandleStock_Reply& reply, mox::String_T& errorText);
void HandleStockExpend(CommandContext& ctx, const KV_HandleStockExpend_Request& request,
                       KV_HandleStockExpend_Reply& reply, mox::String_T& errorText);
void HandleSendRepair(CommandContext& ctx, const KV_HandleSendRepair_Request& request,
                      KV_HandleSendRepair_Reply& reply, mox::String_T& errorText);

}  // namespace stock
