#pragma once
// Returns: goods that customers sent back. Each return row puts its items
// back into stock (term e of the stock figures). Command 31 looks up the
// returned order, 26 records a return and 24 lists returns.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "protocol/StockMessages.h"
#include "mox/String.h"

namespace stock {

void CheckReturnGoods(CommandContext& ctx, const KV_CheckReturnGoods_Request& request,
                      KV_CheckReturnGoods_Reply& reply, mox::String_T& errorText);
void HandleReturnGoods(CommandContext& ctx, const KV_HandleReturnGoods_Request& request,
                       KV_HandleReturnGoods_Reply& reply, mox::String_T& errorText);
void ReadReturnGoods(CommandContext& ctx, const KV_ReadReturnGoods_Request& request,
                     KV_ReadReturnGoods_Reply& reply, mox::String_T& errorText);

}  // namespace stock
