#pragma once
// The reference records are the message library's: the caches hold exactly
// what the replies carry.

#include "messages/Records.h"

namespace refdata {
using ::ItemInfo;
using ::RepertoryInfo;
using ::TradeInfo;
}  // namespace refdata
