#pragma once
// Command 33: imports a batch of HaiXin orders into the order table, each in
// the waiting state under the next send number of the day.
//
// The batch is checked whole before anything is written: every list as long
// as the first, no empty order id, every creation date a date, every text
// within its column (core/ColumnLimits.h). The orders are then stored in
// transactions of ImportNeeds::batchRows rows, under the numbering lock, which
// is held while the day's send numbers are counted (once) and the rows that
// take the next ones are stored. An order counts as inserted once its
// transaction has committed; after a failure the reply's counters tell what
// the table holds of the batch, and sending the same batch again stores
// exactly the orders still missing (by OrderId).
//
// Thread contract: any service lane; the numbering lock keeps two imports
// (and reissues) from giving one send number twice.

#include <cstddef>

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "mox/String.h"
#include "protocol/OrderMessages.h"

namespace orders {

// What an import needs besides its context: the numbering lock it shares
// with the reissue, and the orders it stores per transaction (below 1 counts
// as 1).
struct ImportNeeds {
    core::SerialLocks& locks;
    std::size_t batchRows;
};

void ImportOrder(core::CommandContext& ctx, const ImportNeeds& needs,
                 const protocol::KV_ImportOrder_Request& request,
                 protocol::KV_ImportOrder_Reply& reply, mox::String_T& errorText);

}  // namespace orders
