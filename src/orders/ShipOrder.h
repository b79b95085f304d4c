#pragma once
// Command 19, a parcel marked shipped after its waybill was printed, and the
// shipment notice that tells the consignee (also used by command 22).
//
// Thread contract: service thread only.

#include <string>

#include "core/CommandContext.h"
#include "db/Ado.h"
#include "mox/String.h"
#include "orders/ShipmentTextSender.h"
#include "protocol/OrderMessages.h"

namespace orders {

// texts: where the shipment text goes; none: it is not sent.
void HandleState(core::CommandContext& ctx, ShipmentTextSender* texts,
                 const protocol::KV_HandleState_Request& request,
                 protocol::KV_HandleState_Reply& reply, mox::String_T& errorText);

// The row whose items a message for one of several parcels names.
struct ItemsRow {
    std::string sql;
    db::DbParams params;
    bool logged;
};

// Builds the message for the parcels of sendNumber that are not dropped and
// hands it to texts (none: it is not sent). A failed selection is logged and ends the step
// without a message; errorText then holds the database's message.
void ShipmentNotice(core::CommandContext& ctx, ShipmentTextSender* texts, mox::String_T& errorText,
                    const mox::String_T& sendNumber, const mox::String_T& expressCompany,
                    const mox::String_T& expressNumber, const ItemsRow& itemsRow);

}  // namespace orders
