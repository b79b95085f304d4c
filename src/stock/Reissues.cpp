#include "stock/Reissues.h"

#include <string>

#include "core/HandlerSteps.h"
#include "core/ListingFilter.h"
#include "core/OrderTable.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Time.h"
#include "stock/RecordBooks.h"
#include "stock/StockStatements.h"

namespace stock {

using core::Execute;
using core::Int;
using core::Permitted;
using core::Query;
using core::Text;
using Cache = core::ReferenceCaches::Cache;

namespace {

constexpr const char* kReissueOrderType = "fnk_wuliaobufa";

// The statements of command 27 that are logged with a tab in front.
bool ReadLogged(core::CommandContext& ctx, mox::String_T& errorText,
                const core::Statement& statement, const db::DbParams& params,
                const std::function<void(const db::DbRow&)>& onRow) {
    mox::Log::message("\t%s", statement.sql);
    return ctx.db.ReadRows(errorText, statement.tagFormat, statement.sql, params, onRow);
}

// The next send number of today: the number of send numbers already given
// out today, counted the way the order import counts them, so that imports
// and reissues of one day never hand out the same number.
bool NextSendNumber(core::CommandContext& ctx, mox::String_T& sendNumber,
                    mox::String_T& errorText) {
    const mox::LocalTime today = mox::Time::now().getLocalTime();
    const mox::String_T prefix =
        mox::String_T::printf("%d-%02d-%02d", today.year, today.month, today.day);
    mox::String_T sequence = "000";
    const bool read = ReadLogged(ctx, errorText, statements::kSendNumbersAfter, {Text(prefix)},
                                 [&](const db::DbRow& row) {
                                     int count = 0;
                                     if (row.getInt("count", count))
                                         sequence = mox::String_T::printf("%03d", count);
                                 });
    sendNumber = prefix + "-" + sequence;
    return read;
}

struct Region {
    mox::String_T province, city, county;
};

// Only the region of the source order is carried over; no source, no region.
bool SourceRegion(core::CommandContext& ctx, const mox::String_T& sendNumber, Region& region,
                  mox::String_T& errorText) {
    bool first = true;
    return ReadLogged(ctx, errorText, statements::kSourceRegion, {Text(sendNumber)},
                      [&](const db::DbRow& row) {
                          if (!first)
                              return;
                          first = false;
                          row.get("province", region.province);
                          row.get("city", region.city);
                          row.get("county", region.county);
                      });
}

}  // namespace

void CheckReissue(core::CommandContext& ctx, const protocol::KV_CheckReissue_Request& request,
                  protocol::KV_CheckReissue_Reply& reply, mox::String_T& errorText) {
    LookUpOrder(ctx, request.user_id, request.send_number, statements::kReissuedOrder, reply,
                errorText);
}

void HandleReissue(core::CommandContext& ctx, core::SerialLocks& locks,
                   const protocol::KV_HandleReissue_Request& request,
                   protocol::KV_HandleReissue_Reply&, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item, Cache::Shipper});
    // From the count of the day's numbers to the row that takes the next
    // one: no other lane may count in between, or both would give it.
    mox::MutexLock numbering(locks.sendNumbers);
    mox::String_T sendNumber;
    Region region;
    if (!NextSendNumber(ctx, sendNumber, errorText) ||
        !SourceRegion(ctx, request.source_send_number, region, errorText))
        return;
    const mox::String_T shipper = ctx.refs.GetShipperNameByBody(request.shipper_body);
    const mox::String_T item1 = ctx.refs.GetItemNameByBody(request.item_body_1);
    const mox::String_T item2 = ctx.refs.GetItemNameByBody(request.item_body_2);
    const mox::String_T item3 = ctx.refs.GetItemNameByBody(request.item_body_3);
    if (!Execute(
            ctx, errorText, statements::kReissueOrderInsert,
            {Text(kReissueOrderType), Text(request.customer_name), Text(request.phone),
             Text(request.address), Text(shipper), Text(""), Int(core::kWaiting), Text(sendNumber),
             Text(mox::Time::now().convertToString()), Text(item1), Text(item2), Text(item3),
             Text(region.province), Text(region.city), Text(region.county)}))
        return;
    Execute(
        ctx, errorText, statements::kReissueInsert,
        {Text(request.reason), Text(sendNumber), Text(request.customer_name), Text(request.phone),
         Text(shipper), Text(item1), Text(item2), Text(item3), Text(sendNumber)});
}

void ReadReissue(core::CommandContext& ctx, const protocol::KV_ReadReissue_Request& request,
                 protocol::KV_ReadReissue_Reply& reply, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item, Cache::Shipper});
    core::ListingFilter filter;
    if (!filter.addDayRange("AddDate", request.start_date, request.end_date, errorText))
        return;
    Query(ctx, errorText, statements::kReissues.tagFormat,
          statements::kReissues.sql + filter.where(), filter.params(), [&](const db::DbRow& row) {
              AppendRecordColumns(ctx, row, reply);
              row.append("NewSendNumber", reply.new_send_numbers);
          });
}

void ReadReissueData(core::CommandContext& ctx, const protocol::KV_ReadReissueData_Request& request,
                     protocol::KV_ReadReissueData_Reply& reply, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item});
    auto body = [&](const db::DbRow& row, const char* column, mox::String_T& field) {
        mox::String_T name;
        if (row.get(column, name))
            field = ctx.refs.GetItemBodyByName(name);
    };
    LookUpBySendNumber(ctx, statements::kReissueItems, request.send_number, errorText,
                       [&](const db::DbRow& row) {
                           reply.send_number = request.send_number;
                           body(row, "item_name_1", reply.item_body_1);
                           body(row, "item_name_2", reply.item_body_2);
                           body(row, "item_name_3", reply.item_body_3);
                       });
}

}  // namespace stock
