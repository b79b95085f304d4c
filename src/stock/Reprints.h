#pragma once
// Reprints: a log of waybills printed again. Command 47 records one, 46 lists
// them. Reprints do not touch stock, and any logged-in user may use them.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

void HandleReprintOrder(core::CommandContext& ctx,
                        const protocol::KV_HandleReprintOrder_Request& request,
                        protocol::KV_HandleReprintOrder_Reply& reply, mox::String_T& errorText);
void ReadReprintOrder(core::CommandContext& ctx, const protocol::KV_ReprintOrder_Request& request,
                      protocol::KV_ReprintOrder_Reply& reply, mox::String_T& errorText);

}  // namespace stock
