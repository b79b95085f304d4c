#include "stock/StockHandlers.h"

#include "stock/Reissues.h"
#include "stock/StockOverview.h"

namespace stock {

void Handlers::StockQuery(core::CommandContext& ctx, const protocol::KV_StockQuery_Request& request,
                          protocol::KV_StockQuery_Reply& reply, mox::String_T& errorText) const {
    stock::StockQuery(ctx, options_.corrections, request, reply, errorText);
}

void Handlers::HandleReissue(core::CommandContext& ctx,
                             const protocol::KV_HandleReissue_Request& request,
                             protocol::KV_HandleReissue_Reply& reply,
                             mox::String_T& errorText) const {
    stock::HandleReissue(ctx, locks_, request, reply, errorText);
}

}  // namespace stock
