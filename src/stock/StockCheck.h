#pragma once
// The availability check behind the print locks: is every item an order will
// ship in stock in the user's warehouse? For a reissue order the items are
// those of its reissue record.
//
// Only the items the order ships are computed (the snapshot of their
// warehouse plus the movements since the snapshot's day began), each with its
// stock line in the log.
//
// Thread contract: service thread only.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/CommandContext.h"
#include "mox/String.h"

namespace stock {

// Item name -> stock; an item that is not in it counts as out of stock.
using StockMap = std::map<mox::String_T, int32_t, std::less<>>;

// The stock of the named items in warehouse W: the movements of the "real"
// ones among them, then, for warehouses 1 to 3, the item's first snapshot row
// of the newest snapshot day added (the baseline of the warehouse query too). A failing statement
// is logged and leaves what was filled before it; the result says whether every statement worked.
bool LoadStockMap(core::CommandContext& ctx, int32_t warehouse,
                  const std::vector<mox::String_T>& items, StockMap& stock);

// True when every item to ship has stock above 0 in the warehouse. A failure
// while reading the order counts as available, so that a database hiccup
// never blocks printing; a connection that is unusable from the start fails
// the check.
//
// The checks of one command may share figures computed beforehand for all
// their orders: nothing is written between them, so each would compute the
// same. A check whose items are not all in the prefetch computes its own.
struct StockPrefetch {
    int32_t warehouse = 0;
    std::vector<mox::String_T> items;  // the items whose stock is in stock
    StockMap stock;
};
StockPrefetch PrefetchStock(core::CommandContext& ctx, std::span<const mox::String_T> sendNumbers,
                            int32_t warehouse);
bool CheckRepertoryAble(core::CommandContext& ctx, const mox::String_T& sendNumber,
                        int32_t warehouse, const StockPrefetch* prefetch = nullptr);

}  // namespace stock
