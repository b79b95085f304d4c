#pragma once
// Command 14, the stock overview: one line per "real" item with its lifetime
// totals over every warehouse (no snapshot): cost and units added, consumed,
// sent, returned, waiting, on hand and its value, last week's shipments and
// the units added per shipment of last week.
//
// Every figure comes from one statement of grouped sums over the whole
// history, read once for the whole catalogue. A reissue order is counted once
// among the units sent: through its reissue record, not also through its
// item slots.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"
#include "stock/StockOptions.h"

namespace stock {

void StockQuery(core::CommandContext& ctx, const StockCorrections& corrections,
                const protocol::KV_StockQuery_Request& request,
                protocol::KV_StockQuery_Reply& reply, mox::String_T& errorText);

}  // namespace stock
