#include "stock/StockHandlers.h"

#include "stock/PrintLocks.h"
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

void Handlers::PrintLockCheck(CommandContext& ctx, const KV_PrintLockCheck_Request& request,
                              KV_PrintLockCheck_Reply& reply, mox::String_T& errorText) const {
    stock::PrintLockCheck(ctx, locks_, request, reply, errorText);
}

void Handlers::BulkPrintLockCheck(CommandContext& ctx, const KV_BulkPrintLockCheck_Request& request,
                                  KV_BulkPrintLockCheck_Reply& reply,
                                  mox::String_T& errorText) const {
    stock::BulkPrintLockCheck(ctx, locks_, request, reply, errorText);
}

}  // namespace stock
