#pragma once
// Command 19, a parcel marked shipped after its waybill was printed, and the
// shipment notice that tells the consignee (also used by command 22).
//
// Thread contract: service thread only.

#include <string>

#include "core/CommandContext.h"
#include "db/Ado.h"
#include "protocol/OrderMessages.h"
#include "mox/String.h"

namespace orders {

void HandleState(CommandContext& ctx, const KV_HandleState_Request& request,
                 KV_HandleState_Reply& reply, mox::String_T& errorText);

// The row whose items a message for one of several parcels names.
struct ItemsRow {
    std::string sql;
    mox::DbParams params;
    bool logged;
};

// Builds the message for the parcels of sendNumber that are not dropped and
// hands it to the sender. A failed selection is logged and ends the step
// without a message; errorText then holds the database's message.
void ShipmentNotice(CommandContext& ctx, mox::String_T& errorText, const mox::String_T& sendNumber,
                    const mox::String_T& expressCompany, const mox::String_T& expressNumber,
                    const ItemsRow& itemsRow);

}  // namespace orders
