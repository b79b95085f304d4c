#pragma once
// What the stock handlers take from the settings; the host fills it.

#include <cstdint>
#include <utility>
#include <vector>

#include "mox/String.h"

namespace stock {

// Item name -> whole-number correction of its units added and on hand in the
// stock overview: deployment data of the settings, in file order.
using StockCorrections = std::vector<std::pair<mox::String_T, int32_t>>;

struct Options {
    StockCorrections corrections;  // [StockCorrections]
};

}  // namespace stock
