#include "orders/OrderHandlers.h"

#include "orders/OrderImport.h"
#include "orders/ShipOrder.h"
#include "orders/StateChanges.h"

namespace orders {

void Handlers::HandleState(CommandContext& ctx, const KV_HandleState_Request& request,
                           KV_HandleState_Reply& reply, mox::String_T& errorText) const {
    orders::HandleState(ctx, texts_, request, reply, errorText);
}

void Handlers::SetStateThirdSent(CommandContext& ctx, const KV_SetStateThirdSent_Request& request,
                                 KV_SetStateThirdSent_Reply& reply,
                                 mox::String_T& errorText) const {
    orders::SetStateThirdSent(ctx, texts_, request, reply, errorText);
}

void Handlers::ImportOrder(CommandContext& ctx, const KV_ImportOrder_Request& request,
                           KV_ImportOrder_Reply& reply, mox::String_T& errorText) const {
    orders::ImportOrder(ctx, {locks_, options_.importBatchRows}, request, reply, errorText);
}

}  // namespace orders
