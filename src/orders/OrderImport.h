#pragma once
// Command 33: imports a batch of HaiXin orders into the order table, each in
// the waiting state under the next send number of the day.
//
// Every insert commits on its own, so an order counted as inserted is stored
// even when a later one fails or the connection is lost; sending the same
// batch again stores exactly the orders still missing (by OrderId).
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "protocol/OrderMessages.h"
#include "mox/String.h"

namespace orders {

void ImportOrder(CommandContext& ctx, const KV_ImportOrder_Request& request,
                 KV_ImportOrder_Reply& reply, mox::String_T& errorText);

}  // namespace orders
