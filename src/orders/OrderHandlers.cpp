#include "orders/OrderHandlers.h"

#include "orders/OrderImport.h"
#include "orders/ShipOrder.h"
#include "orders/StateChanges.h"

namespace orders {

void Handlers::HandleState(core::CommandContext& ctx,
                           const protocol::KV_HandleState_Request& request,
                           protocol::KV_HandleState_Reply& reply, mox::String_T& errorText) const {
    orders::HandleState(ctx, texts_, request, reply, errorText);
}

void Handlers::SetStateThirdSent(core::CommandContext& ctx,
                                 const protocol::KV_SetStateThirdSent_Request& request,
                                 protocol::KV_SetStateThirdSent_Reply& reply,
                                 mox::String_T& errorText) const {
    orders::SetStateThirdSent(ctx, texts_, request, reply, errorText);
}

void Handlers::ImportOrder(core::CommandContext& ctx,
                           const protocol::KV_ImportOrder_Request& request,
                           protocol::KV_ImportOrder_Reply& reply, mox::String_T& errorText) const {
    orders::ImportOrder(ctx, {locks_, options_.importBatchRows}, request, reply, errorText);
}

}  // namespace orders
