#pragma once
// Reissues: parts of a delivery sent again. Command 29 looks up the order to
// complete, 27 records the reissue (a new waiting order of type
// "fnk_wuliaobufa" with its own send number, and a reissue record naming the
// items), 25 lists the records and 32 gives the items of one reissue order.
//
// Thread contract: service thread only, like every handler.

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

void CheckReissue(core::CommandContext& ctx, const protocol::KV_CheckReissue_Request& request,
                  protocol::KV_CheckReissue_Reply& reply, mox::String_T& errorText);
// locks.sendNumbers is held from the count of the day's numbers to the row
// that takes the next one.
void HandleReissue(core::CommandContext& ctx, core::SerialLocks& locks,
                   const protocol::KV_HandleReissue_Request& request,
                   protocol::KV_HandleReissue_Reply& reply, mox::String_T& errorText);
void ReadReissue(core::CommandContext& ctx, const protocol::KV_ReadReissue_Request& request,
                 protocol::KV_ReadReissue_Reply& reply, mox::String_T& errorText);
void ReadReissueData(core::CommandContext& ctx, const protocol::KV_ReadReissueData_Request& request,
                     protocol::KV_ReadReissueData_Reply& reply, mox::String_T& errorText);

}  // namespace stock
