#include "stock/Reprints.h"

#include <string>

#include "core/ListingFilter.h"
#include "db/Dialect.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "stock/RecordBooks.h"

namespace stock {

using core::Execute;
using core::Query;
using core::Text;
using Cache = core::ReferenceCaches::Cache;

void HandleReprintOrder(CommandContext& ctx, const KV_HandleReprintOrder_Request& request,
                        KV_HandleReprintOrder_Reply&, mox::String_T& errorText) {
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Shipper});
    // The items are stored as the client sent them.
    Execute(ctx, errorText, "\t [Handle_Reissue] %s",
            "INSERT INTO backend_Fennick_Reprint (AddDate, SendNumber, RealName, Address, Phone, "
            "shipper, item_name_1, item_name_2, item_name_3, ReprintSendNumber) VALUES (" +
                ctx.db.dialect().now() + ", ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {Text(request.send_number), Text(request.customer_name), Text(request.address),
             Text(request.phone), Text(ctx.refs.GetShipperNameByBody(request.shipper_body)),
             Text(request.item_1), Text(request.item_2), Text(request.item_3),
             Text(request.reprint_send_number)});
}

void ReadReprintOrder(CommandContext& ctx, const KV_ReprintOrder_Request& request,
                      KV_ReprintOrder_Reply& reply, mox::String_T& errorText) {
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item});
    core::ListingFilter filter;
    if (!filter.addDayRange("AddDate", request.start_date, request.end_date, errorText))
        return;
    Query(ctx, errorText, "\t [Read_Reissue] %s",
          "SELECT AddDate, ReprintSendNumber, RealName, Address, Phone, shipper, item_name_1, "
          "item_name_2, item_name_3, SendNumber FROM backend_Fennick_Reprint" +
              filter.where(),
          filter.params(), [&](const DbRow& row) {
              reply.add_dates.push_back(row.text("AddDate"));
              reply.reprint_send_numbers.push_back(row.text("ReprintSendNumber"));
              reply.real_names.push_back(row.text("RealName"));
              reply.addresses.push_back(row.text("Address"));
              reply.phones.push_back(row.text("Phone"));
              // Stored as a name and listed as it is stored.
              reply.shippers.push_back(row.text("shipper"));
              reply.item_bodies_1.push_back(ItemBodyOf(ctx, row, "item_name_1"));
              reply.item_bodies_2.push_back(ItemBodyOf(ctx, row, "item_name_2"));
              reply.item_bodies_3.push_back(ItemBodyOf(ctx, row, "item_name_3"));
              reply.send_numbers.push_back(row.text("SendNumber"));
          });
}

}  // namespace stock
