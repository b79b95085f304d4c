#include "stock/Returns.h"

#include <string>

#include "core/HandlerSteps.h"
#include "core/ListingFilter.h"
#include "core/ReferenceCaches.h"
#include "stock/RecordBooks.h"
#include "stock/StockStatements.h"

namespace stock {

using core::Execute;
using core::Int;
using core::Permitted;
using core::Query;
using core::Text;
using Cache = core::ReferenceCaches::Cache;

void CheckReturnGoods(core::CommandContext& ctx,
                      const protocol::KV_CheckReturnGoods_Request& request,
                      protocol::KV_CheckReturnGoods_Reply& reply, mox::String_T& errorText) {
    LookUpOrder(ctx, request.user_id, request.send_number, statements::kReturnedOrder, reply,
                errorText);
}

void HandleReturnGoods(core::CommandContext& ctx,
                       const protocol::KV_HandleReturnGoods_Request& request,
                       protocol::KV_HandleReturnGoods_Reply&, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item, Cache::Shipper, Cache::Repertory});
    const auto& refs = ctx.refs;
    // Nothing is checked against the order table: a return stands on its own.
    Execute(ctx, errorText, statements::kReturnInsert,
            {Text(request.reason), Text(request.send_number), Text(request.customer_name),
             Text(request.phone), Text(refs.GetShipperNameByBody(request.shipper_body)),
             Text(refs.GetItemNameByBody(request.item_body_1)),
             Text(refs.GetItemNameByBody(request.item_body_2)),
             Text(refs.GetItemNameByBody(request.item_body_3)),
             Int(refs.GetRepertoryIdByName(request.warehouse_name)), Text(request.extra_text_1),
             Text(request.extra_text_2)});
}

void ReadReturnGoods(core::CommandContext& ctx, const protocol::KV_ReadReturnGoods_Request& request,
                     protocol::KV_ReadReturnGoods_Reply& reply, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item, Cache::Shipper, Cache::Repertory});
    core::ListingFilter filter;
    // A row without a send number belongs to no order and is never listed.
    filter.add("SendNumber <> ?", {Text("")});
    if (!filter.addDayRange("AddDate", request.start_date, request.end_date, errorText))
        return;
    // The shipper is a shipper name, compared as sent.
    if (!request.shipper.empty())
        filter.add("shipper = ?", {Text(request.shipper)});
    Query(ctx, errorText, statements::kReturns.tagFormat, statements::kReturns.sql + filter.where(),
          filter.params(), [&](const db::DbRow& row) {
              AppendRecordColumns(ctx, row, reply);
              reply.warehouse_names.push_back(RepertoryNameOf(ctx, row, "RepertoryID"));
          });
}

}  // namespace stock
