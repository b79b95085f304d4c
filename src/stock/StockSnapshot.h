#pragma once
// The daily stock snapshot: one row per "real" item with its stock in
// warehouses 1 to 3 and in total as of today 00:00 (the previous snapshot
// plus every movement from the previous snapshot's day up to midnight). The
// request worker starts it once a day in the 02:00 hour; the first snapshot
// of an empty table counts every movement before today.
//
// Thread contract: service thread only.

#include <functional>

#include "core/CommandContext.h"
#include "mox/Time.h"

namespace stock {

// clock: the local time now, read for the day and for each row's SaveTime.
// False when it stopped at a failure (rows already written stay).
bool SaveRepertoryQuery(core::CommandContext& ctx, const std::function<mox::LocalTime()>& clock);

}  // namespace stock
