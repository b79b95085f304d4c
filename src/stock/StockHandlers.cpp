#include "stock/StockHandlers.h"

#include "stock/Reissues.h"
#include "stock/StockOverview.h"

namespace stock {

void Handlers::StockQuery(CommandContext& ctx, const KV_StockQuery_Request& request,
                          KV_StockQuery_Reply& reply, mox::String_T& errorText) const {
    stock::StockQuery(ctx, options_.corrections, request, reply, errorText);
}

void Handlers::HandleReissue(CommandContext& ctx, const KV_HandleReissue_Request& request,
                             KV_HandleReissue_Reply& reply, mox::String_T& errorText) const {
    stock::HandleReissue(ctx, locks_, request, reply, errorText);
}

}  // namespace stock
