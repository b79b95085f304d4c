#pragma once
// Stock movements: additions (9, 10), consumption (11, 12) and repairs (43,
// 44), the b and c terms of every stock figure. A repair is a consumption row
// whose description is "送修". Rows are only ever appended.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

// Listings, newest first, over the request's days when both are given.
void ReadStockAdd(core::CommandContext& ctx, const protocol::KV_ReadStockAdd_Request& request,
                  protocol::KV_ReadStockAdd_Reply& reply, mox::String_T& errorText);
void ReadStockExpend(core::CommandContext& ctx, const protocol::KV_StockExpend_Request& request,
                     protocol::KV_StockExpend_Reply& reply, mox::String_T& errorText);
void ReadSendRepair(core::CommandContext& ctx, const protocol::KV_SendRepair_Request& request,
                    protocol::KV_SendRepair_Reply& reply, mox::String_T& errorText);

// One row each, dated today.
void HandleStock(core::CommandContext& ctx, const protocol::KV_HandleStock_Request& request,
                 protocol::KV_HandleStock_Reply& reply, mox::String_T& errorText);
void HandleStockExpend(core::CommandContext& ctx,
                       const protocol::KV_HandleStockExpend_Request& request,
                       protocol::KV_HandleStockExpend_Reply& reply, mox::String_T& errorText);
void HandleSendRepair(core::CommandContext& ctx,
                      const protocol::KV_HandleSendRepair_Request& request,
                      protocol::KV_HandleSendRepair_Reply& reply, mox::String_T& errorText);

}  // namespace stock
