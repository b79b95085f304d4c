#include "refdata/MasterData.h"

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "refdata/RecordTable.h"
#include "refdata/RefDataStatements.h"

namespace refdata {

using core::Int;
using core::Text;

void HandleGoodsTable(core::CommandContext& ctx, const protocol::KV_ReadGoodsTable_Request& request,
                      protocol::KV_ReadGoodsTable_Reply& reply, mox::String_T& errorText) {
    if (!MaintenanceAdmitted(ctx, request.user_id, errorText))
        return;
    // The shipper's body is taken from the cache, not from the client.
    mox::String_T shipperBody = ctx.refs.GetShipperBodyByName(request.shipper);
    const auto& r = request;
    RunOperation(ctx, r.operation,
                 {
                     .codes = kMasterDataCodes,
                     .list = statements::kGoodsList,
                     .onRow =
                         [&](const db::DbRow& row) {
                             row.append("item_name", reply.item_names);
                             row.append("item_body", reply.item_bodies);
                             row.append("item_type", reply.item_types);
                             row.append("shipper", reply.shippers);
                             row.append("shipper_body", reply.shipper_bodies);
                             reply.flags.push_back(reply.item_names.back().empty() ? 0 : 1);
                             row.appendInt("price", reply.prices);
                         },
                     .update = statements::kGoodsUpdate,
                     .updateParams = {Text(r.item_body), Text(r.item_type), Text(r.shipper),
                                      Text(shipperBody), Int(r.price), Text(r.item_name)},
                     .insert = statements::kGoodsInsert,
                     .insertParams = {Text(r.item_name), Text(r.item_body), Text(r.item_type),
                                      Text(r.shipper), Text(shipperBody), Int(r.price)},
                     .existsText = ExistsText("物料[%s]已存在", r.item_name,
                                              !ctx.refs.GetItemBodyByName(r.item_name).empty()),
                 },
                 errorText);
}

void HandleChannelTable(core::CommandContext& ctx,
                        const protocol::KV_ReadChannelTable_Request& request,
                        protocol::KV_ReadChannelTable_Reply& reply, mox::String_T& errorText) {
    if (!MaintenanceAdmitted(ctx, request.user_id, errorText))
        return;
    const auto& r = request;
    RunOperation(ctx, r.operation,
                 {
                     .codes = kMasterDataCodes,
                     .list = statements::kChannelList,
                     .onRow =
                         [&](const db::DbRow& row) {
                             row.append("shipper", reply.shippers);
                             row.append("shipper_body", reply.shipper_bodies);
                             row.appendInt("Able", reply.able_values);
                         },
                     .update = statements::kChannelUpdate,
                     .updateParams = {Text(r.shipper_body), Int(r.able), Text(r.shipper)},
                     .insert = statements::kChannelInsert,
                     .insertParams = {Text(r.shipper), Text(r.shipper_body), Int(r.able)},
                     .existsText = ExistsText("渠道[%s]已存在", r.shipper,
                                              !ctx.refs.GetShipperBodyByName(r.shipper).empty()),
                 },
                 errorText);
}

void HandleSetMealTable(core::CommandContext& ctx,
                        const protocol::KV_ReadSetMealTable_Request& request,
                        protocol::KV_ReadSetMealTable_Reply& reply, mox::String_T& errorText) {
    if (!MaintenanceAdmitted(ctx, request.user_id, errorText))
        return;
    // The set-meal caches themselves are not reloaded: the duplicate test
    // sees them as the last command left them.
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    const auto& r = request;
    RunOperation(
        ctx, r.operation,
        {
            .codes = kMasterDataCodes,
            .list = statements::kSetMealList,
            .onRow =
                [&](const db::DbRow& row) {
                    row.append("trade_name", reply.trade_names);
                    row.append("trade_body", reply.trade_bodies);
                    row.append("trade_type", reply.trade_types);
                    row.append("item_1", reply.item_1_names);
                    row.append("item_2", reply.item_2_names);
                    row.append("item_3", reply.item_3_names);
                    row.append("item_1_num", reply.item_1_nums);
                    row.append("item_2_num", reply.item_2_nums);
                    row.append("item_3_num", reply.item_3_nums);
                    row.append("price", reply.prices);
                    row.appendInt("Valid", reply.valid_values);
                },
            .update = statements::kSetMealUpdate,
            .updateParams = {Text(r.trade_body), Text(r.trade_type), Text(r.item_1), Text(r.item_2),
                             Text(r.item_3), Text(r.price), Int(r.valid), Text(r.item_1_num),
                             Text(r.item_2_num), Text(r.item_3_num), Text(r.trade_name)},
            .insert = statements::kSetMealInsert,
            .insertParams = {Text(r.trade_name), Text(r.trade_body), Text(r.trade_type),
                             Text(r.price), Int(r.valid), Text(r.item_1), Text(r.item_1_num),
                             Text(r.item_2), Text(r.item_2_num), Text(r.item_3),
                             Text(r.item_3_num)},
            .existsText = ExistsText("商品[%s]已存在", r.trade_name,
                                     !ctx.refs.GetTradeBodyByName(r.trade_name).empty()),
        },
        errorText);
}

void HandleRepertoryTable(core::CommandContext& ctx,
                          const protocol::KV_ReadRepertory_Request& request,
                          protocol::KV_ReadRepertory_Reply& reply, mox::String_T& errorText) {
    if (!core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    if (request.operation == kMasterDataCodes.update) {
        // A failed update is reported (a silent "0" would tell the user the
        // address was saved); the listing follows either way.
        core::Execute(ctx, errorText, statements::kRepertoryUpdate,
                      {Text(request.express_address_1), Text(request.express_address_2),
                       Text(request.express_address_3), Text(request.express_phone),
                       Text(request.express_address_info), Text(request.repertory_name)});
    }
    ctx.refs.LoadRepertoryTable(ctx.db);
    for (const auto& [id, info] : ctx.refs.repertories()) reply.warehouses.push_back(info);
}

}  // namespace refdata
