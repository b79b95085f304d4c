#pragma once
// Stock per warehouse: command 15 (now: the newest snapshot plus the
// movements since its day began, for warehouses 1 to 3) and command 48 (the
// stored snapshot rows).
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

void ReadRepertoryQuery(core::CommandContext& ctx,
                        const protocol::KV_ReadRepertoryQuery_Request& request,
                        protocol::KV_ReadRepertoryQuery_Reply& reply, mox::String_T& errorText);
void ReadRepertoryQuerySave(core::CommandContext& ctx,
                            const protocol::KV_ReadRepertoryQuerySave_Request& request,
                            protocol::KV_ReadRepertoryQuerySave_Reply& reply,
                            mox::String_T& errorText);

}  // namespace stock
