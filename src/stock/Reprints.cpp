#include "stock/Reprints.h"

#include <string>

#include "core/HandlerSteps.h"
#include "core/ListingFilter.h"
#include "core/ReferenceCaches.h"
#include "stock/RecordBooks.h"
#include "stock/StockStatements.h"

namespace stock {

using core::Execute;
using core::Query;
using core::Text;
using Cache = core::ReferenceCaches::Cache;

void HandleReprintOrder(core::CommandContext& ctx,
                        const protocol::KV_HandleReprintOrder_Request& request,
                        protocol::KV_HandleReprintOrder_Reply&, mox::String_T& errorText) {
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Shipper});
    // The items are stored as the client sent them.
    Execute(ctx, errorText, statements::kReprintInsert,
            {Text(request.send_number), Text(request.customer_name), Text(request.address),
             Text(request.phone), Text(ctx.refs.GetShipperNameByBody(request.shipper_body)),
             Text(request.item_1), Text(request.item_2), Text(request.item_3),
             Text(request.reprint_send_number)});
}

void ReadReprintOrder(core::CommandContext& ctx, const protocol::KV_ReprintOrder_Request& request,
                      protocol::KV_ReprintOrder_Reply& reply, mox::String_T& errorText) {
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item});
    core::ListingFilter filter;
    if (!filter.addDayRange("AddDate", request.start_date, request.end_date, errorText))
        return;
    Query(ctx, errorText, statements::kReprints.tagFormat,
          statements::kReprints.sql + filter.where(), filter.params(), [&](const db::DbRow& row) {
              row.append("AddDate", reply.add_dates);
              row.append("ReprintSendNumber", reply.reprint_send_numbers);
              row.append("RealName", reply.real_names);
              row.append("Address", reply.addresses);
              row.append("Phone", reply.phones);
              // Stored as a name and listed as it is stored.
              row.append("shipper", reply.shippers);
              reply.item_bodies_1.push_back(ItemBodyOf(ctx, row, "item_name_1"));
              reply.item_bodies_2.push_back(ItemBodyOf(ctx, row, "item_name_2"));
              reply.item_bodies_3.push_back(ItemBodyOf(ctx, row, "item_name_3"));
              row.append("SendNumber", reply.send_numbers);
          });
}

}  // namespace stock
