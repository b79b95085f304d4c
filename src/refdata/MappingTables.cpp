#include "refdata/MappingTables.h"

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "refdata/RecordTable.h"
#include "refdata/RefDataStatements.h"

namespace refdata {

using core::Text;

// A change that went through, and the listing after it, reload the command's
// map; a failed statement leaves the map as it was.

void HandleTaobaoMappingTab(core::CommandContext& ctx,
                            const protocol::KV_TaobaoMappingTab_Request& request,
                            protocol::KV_TaobaoMappingTab_Reply& reply, mox::String_T& errorText) {
    if (!MaintenanceAdmitted(ctx, request.user_id, errorText))
        return;
    const auto& r = request;
    if (RunOperation(ctx, r.operation,
                     {
                         .codes = kMappingCodes,
                         .list = statements::kTaobaoMappingList,
                         .onRow =
                             [&](const db::DbRow& row) {
                                 row.append("Taobao_Body", reply.taobao_bodies);
                                 row.append("Item_Body", reply.item_bodies);
                             },
                         .update = statements::kTaobaoMappingUpdate,
                         .updateParams = {Text(r.new_taobao_body), Text(r.item_body),
                                          Text(r.old_taobao_body)},
                         .insert = statements::kTaobaoMappingInsert,
                         .insertParams = {Text(r.new_taobao_body), Text(r.item_body)},
                         .listAfterChange = true,
                     },
                     errorText))
        ctx.refs.LoadTaobaoTradeMap(ctx.db);
}

void HandleHaiXinMappingTab(core::CommandContext& ctx,
                            const protocol::KV_HaiXinMappingTab_Request& request,
                            protocol::KV_HaiXinMappingTab_Reply& reply, mox::String_T& errorText) {
    if (!MaintenanceAdmitted(ctx, request.user_id, errorText))
        return;
    const auto& r = request;
    if (RunOperation(
            ctx, r.operation,
            {
                .codes = kMappingCodes,
                .list = statements::kHaiXinMappingList,
                .onRow =
                    [&](const db::DbRow& row) {
                        row.append("HaiXinTrade_Body", reply.haixin_trade_bodies);
                        row.append("Trade_Body", reply.trade_bodies);
                    },
                .update = statements::kHaiXinMappingUpdate,
                .updateParams = {Text(r.haixin_trade_body), Text(r.trade_body)},
                .insert = statements::kHaiXinMappingInsert,
                .insertParams = {Text(r.haixin_trade_body), Text(r.trade_body)},
                // Tested against the map as last loaded (by command 33 or 45).
                .existsText = ExistsText("商品[%s]已存在", r.trade_body,
                                         !ctx.refs.GetHaiXinBodyByTradeBody(r.trade_body).empty()),
                .listAfterChange = true,
            },
            errorText))
        ctx.refs.LoadHaiXinTradeMap(ctx.db);
}

}  // namespace refdata
