#pragma once
// Reprints: a log of waybills printed again. Command 47 records one, 46 lists
// them. Reprints do not touch stock, and any logged-in user may use them.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "protocol/StockMessages.h"
#include "mox/String.h"

namespace stock {

void HandleReprintOrder(CommandContext& ctx, const KV_HandleReprintOrder_Request& request,
                        KV_HandleReprintOrder_Reply& reply, mox::String_T& errorText);
void ReadReprintOrder(CommandContext& ctx, const KV_ReprintOrder_Request& request,
                      KV_ReprintOrder_Reply& reply, mox::String_T& errorText);

}  // namespace stock
