#pragma once
// The stock figures computed the slow way, one statement batch per item (and
// warehouse), exactly as the figures are defined: the yardstick that the
// grouped statements of the server are compared with (tests and benchmarks).
//
// Service thread of the test only.

#include <cstdint>
#include <vector>

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"
#include "stock/StockCheck.h"
#include "stock/StockFigures.h"

namespace stockref {

// Now of one item in one warehouse over [from, to) (empty: unbounded).
int32_t MovementNow(core::CommandContext& ctx, const mox::String_T& item, int32_t warehouse,
                    const mox::String_T& from, const mox::String_T& to);

// The stock map of a check in warehouse W: every "real" item of the cache
// from its own batch, then the first snapshot row of the item of the newest
// day added.
stock::StockMap LoadStockMap(core::CommandContext& ctx, int32_t warehouse);

// Command 14 without corrections: one batch per "real" item (value and ratio
// are not filled).
protocol::KV_StockQuery_Reply StockQuery(core::CommandContext& ctx);

// The figures of command 15 (from = the cut-off, no upper bound) or of the
// snapshot (from = the cut-off, to = today 00:00) of every "real" item.
std::vector<stock::WarehouseFigures> WarehouseFigures(core::CommandContext& ctx,
                                                      const mox::String_T& to);

}  // namespace stockref
