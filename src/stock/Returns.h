#pragma once
// Returns: goods that customers sent back. Each return row puts its items
// back into stock (term e of the stock figures). Command 31 looks up the
// returned order, 26 records a return and 24 lists returns.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

void CheckReturnGoods(core::CommandContext& ctx,
                      const protocol::KV_CheckReturnGoods_Request& request,
                      protocol::KV_CheckReturnGoods_Reply& reply, mox::String_T& errorText);
void HandleReturnGoods(core::CommandContext& ctx,
                       const protocol::KV_HandleReturnGoods_Request& request,
                       protocol::KV_HandleReturnGoods_Reply& reply, mox::String_T& errorText);
void ReadReturnGoods(core::CommandContext& ctx, const protocol::KV_ReadReturnGoods_Request& request,
                     protocol::KV_ReadReturnGoods_Reply& reply, mox::String_T& errorText);

}  // namespace stock
