#include "stock/WarehouseStock.h"

#include <string>

#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "stock/StockFigures.h"
#include "stock/StockStatements.h"

namespace stock {

namespace {

using statements::kWarehouseQueryTag;

mox::String_T Decimal(int32_t v) {
    return mox::String_T(std::to_string(v));
}

}  // namespace

void ReadRepertoryQuery(core::CommandContext& ctx,
                        const protocol::KV_ReadRepertoryQuery_Request& request,
                        protocol::KV_ReadRepertoryQuery_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText) ||
        !core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ReloadStockCaches(ctx);
    std::optional<mox::String_T> cutOff;
    std::vector<SnapshotRow> snapshot;
    std::vector<WarehouseFigures> figures;
    if (!ReadSnapshotCutOff(ctx, errorText, kWarehouseQueryTag, cutOff) ||
        !ReadSnapshotRows(ctx, errorText, kWarehouseQueryTag, cutOff, snapshot) ||
        !ReadWarehouseFigures(ctx, errorText, kWarehouseQueryTag, cutOff.value_or(""), "", snapshot,
                              figures))
        return;
    for (const WarehouseFigures& f : figures) {
        reply.item_bodies.push_back(ctx.refs.GetItemBodyByName(f.itemName));
        reply.shanghai_stocks.push_back(Decimal(f.shangHai));
        reply.suzhou_stocks.push_back(Decimal(f.suZhou));
        reply.huzhou_stocks.push_back(Decimal(f.huZhou));
        reply.total_stocks.push_back(Decimal(f.total));
    }
    errorText.clear();
}

void ReadRepertoryQuerySave(core::CommandContext& ctx,
                            const protocol::KV_ReadRepertoryQuerySave_Request& request,
                            protocol::KV_ReadRepertoryQuerySave_Reply& reply,
                            mox::String_T& errorText) {
    if (ctx.db.isInvalid()) {
        mox::Log::error("%s", core::kConnectionFailed);
        mox::Log::whistle(false);
    }
    if (!core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    std::string sql = statements::kSavedStock.sql;
    db::DbParams params;
    if (!core::AppendDateRange(sql, params, "SaveTime", request.start_date, request.end_date,
                               errorText))
        return;
    sql += statements::kSavedStockOrdering;
    std::vector<mox::String_T> names;
    core::Query(ctx, errorText, statements::kSavedStock.tagFormat, sql, params,
                [&](const db::DbRow& row) {
                    const mox::String_T shangHai = row.text("RepertoryShangHai");
                    const mox::String_T suZhou = row.text("RepertorySuZhou");
                    const mox::String_T huZhou = row.text("RepertoryHuZhou");
                    if (shangHai == "0" && suZhou == "0" && huZhou == "0")
                        return;
                    reply.shanghai_stocks.push_back(shangHai);
                    reply.suzhou_stocks.push_back(suZhou);
                    reply.huzhou_stocks.push_back(huZhou);
                    row.append("SaveTime", reply.save_times);
                    row.append("ItemName", names);
                    row.append("RepertoryTotal", reply.total_stocks);
                });
    // As last loaded; a cache never loaded since start is loaded now, so that
    // the first listing after a restart does not show empty bodies.
    ctx.refs.LoadIfNeverLoaded(ctx.db, {core::ReferenceCaches::Cache::Item});
    for (const auto& name : names) reply.item_bodies.push_back(ctx.refs.GetItemBodyByName(name));
}

}  // namespace stock
