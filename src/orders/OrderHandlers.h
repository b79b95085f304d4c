#pragma once
// The order commands that need more than the context: shipping (19) and the
// hand-over to a third party (22), which tell the consignee through the
// shipment text sender, and the import (33), which stores its orders in
// transactions of the size the settings give, under the numbering lock it
// shares with the reissue. The host builds one for the whole server; the
// command table names its members.
//
// Thread contract: const after construction; every lane calls the same
// object (the locks are what keeps the lanes apart).

#include <cstddef>

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "mox/String.h"
#include "orders/ShipmentTextSender.h"
#include "protocol/OrderMessages.h"

namespace orders {

// What the order handlers take from the settings; the host fills it.
struct Options {
    std::size_t importBatchRows = 0;  // [Database] ImportBatchRows; below 1 counts as 1
};

class Handlers {
public:
    // locks and texts must outlive the object; texts none: no shipment text
    // is sent.
    Handlers(Options options, core::SerialLocks& locks, ShipmentTextSender* texts)
        : options_(options), locks_(locks), texts_(texts) {}

    void HandleState(core::CommandContext& ctx, const protocol::KV_HandleState_Request& request,
                     protocol::KV_HandleState_Reply& reply, mox::String_T& errorText) const;
    void SetStateThirdSent(core::CommandContext& ctx,
                           const protocol::KV_SetStateThirdSent_Request& request,
                           protocol::KV_SetStateThirdSent_Reply& reply,
                           mox::String_T& errorText) const;
    void ImportOrder(core::CommandContext& ctx, const protocol::KV_ImportOrder_Request& request,
                     protocol::KV_ImportOrder_Reply& reply, mox::String_T& errorText) const;

private:
    const Options options_;
    core::SerialLocks& locks_;
    ShipmentTextSender* const texts_;
};

}  // namespace orders
