#include "orders/OrderQueries.h"

#include <string>

#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "orders/OrderRows.h"
#include "orders/OrderStatements.h"
#include "orders/SendNumber.h"

namespace orders {

namespace {

using core::ReferenceCaches;
using core::Text;

// The date range of a listing: applied only when both dates are given, the
// end day included whole.
struct DateRange {
    const char* column;
    const char* lowerOperator;  // ">=" or ">"
};
constexpr DateRange kCreated{"CreateDate", ">="};
constexpr DateRange kPrinted{"FinallyPrintTime", ">"};

// A date that cannot be read is refused: leaving its bound out would list
// rows the client did not ask for. Every non-empty date is checked, also
// one whose range does not apply.
bool AppendRange(const DateRange& range, const mox::String_T& from, const mox::String_T& to,
                 std::string& sql, db::DbParams& params, mox::String_T& errorText) {
    return core::DatesReadable({&from, &to}, errorText) &&
           core::AppendDateRange(sql, params, range.column, from, to, errorText,
                                 range.lowerOperator);
}

// One listing of the family 16, 17, 18: what differs between them.
struct Listing {
    core::Statement select;  // the range, the filters and the order are appended
    bool needsAuthority;     // 3 or more
    void (*reload)(core::CommandContext&);
    const DateRange* range;
    // The further filters, appended after the range; false stops the
    // command without a statement and without rows.
    bool (*filters)(const protocol::KV_GoodsTable_Request&, std::string&, db::DbParams&);
    const char* ordering;
    RowView view;
};

void ReloadWaiting(core::CommandContext& ctx) {
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
}

void ReloadShipped(core::CommandContext& ctx) {
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
}

void AppendFilter(const char* condition, const mox::String_T& value, std::string& sql,
                  db::DbParams& params) {
    if (value.empty())
        return;
    sql += condition;
    params.push_back(Text(value));
}

bool WaitingFilters(const protocol::KV_GoodsTable_Request& r, std::string& sql,
                    db::DbParams& params) {
    AppendFilter(" AND UserAccount = ?", r.account_or_phone, sql, params);
    return true;
}

// A send number that cannot be one of the searchable length lists nothing.
bool ShippedFilters(const protocol::KV_GoodsTable_Request& r, std::string& sql,
                    db::DbParams& params) {
    if (!r.send_number.empty() && r.send_number.codePointLength() != kSearchableSendNumberLength)
        return false;
    AppendFilter(" AND SendNumber = ?", r.send_number, sql, params);
    AppendFilter(" AND Phone = ?", r.account_or_phone, sql, params);
    AppendFilter(" AND shipper = ?", r.shipper, sql, params);
    return true;
}

bool NoFilters(const protocol::KV_GoodsTable_Request&, std::string&, db::DbParams&) {
    return true;
}

void RunListing(core::CommandContext& ctx, const Listing& listing,
                const protocol::KV_GoodsTable_Request& request,
                protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText))
        return;
    if (listing.needsAuthority &&
        !core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    listing.reload(ctx);
    std::string sql = listing.select.sql;
    db::DbParams params;
    if (!AppendRange(*listing.range, request.date_from, request.date_to, sql, params, errorText))
        return;
    if (!listing.filters(request, sql, params))
        return;
    sql += listing.ordering;
    const ReferenceCaches& refs = ctx.refs;
    core::Query(ctx, errorText, listing.select.tagFormat, sql, params, [&](const db::DbRow& row) {
        AppendWaitForSendInfo(row, refs, listing.view, reply.rows);
    });
}

}  // namespace

void ReadWaitForSend(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
                     protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText) {
    static constexpr Listing kWaiting{.select = statements::kWaitingOrders,
                                      .needsAuthority = false,
                                      .reload = ReloadWaiting,
                                      .range = &kCreated,
                                      .filters = WaitingFilters,
                                      .ordering = statements::kWaitingOrdering,
                                      .view = RowView::Waiting};
    RunListing(ctx, kWaiting, request, reply, errorText);
}

void ReadSent(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
              protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText) {
    static constexpr Listing kSent{.select = statements::kShippedOrders,
                                   .needsAuthority = true,
                                   .reload = ReloadShipped,
                                   .range = &kPrinted,
                                   .filters = ShippedFilters,
                                   .ordering = statements::kShippedOrdering,
                                   .view = RowView::Shipped};
    RunListing(ctx, kSent, request, reply, errorText);
}

void ReadThirdSent(core::CommandContext& ctx, const protocol::KV_GoodsTable_Request& request,
                   protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText) {
    static constexpr Listing kThirdSent{.select = statements::kThirdPartyOrders,
                                        .needsAuthority = false,
                                        .reload = ReloadShipped,
                                        .range = &kCreated,
                                        .filters = NoFilters,
                                        .ordering = statements::kThirdPartyOrdering,
                                        .view = RowView::Waiting};
    RunListing(ctx, kThirdSent, request, reply, errorText);
}

void ReadDropGoods(core::CommandContext& ctx, const protocol::KV_ReadDropGoods_Request& request,
                   protocol::KV_ReadDropGoods_Reply& reply, mox::String_T& errorText) {
    // Carry-on connection test: the statement reopens or reports the failure.
    if (!core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    std::string sql = statements::kDroppedOrders.sql;
    db::DbParams params;
    if (!AppendRange(kCreated, request.date_from, request.date_to, sql, params, errorText))
        return;
    const ReferenceCaches& refs = ctx.refs;  // as last loaded
    // One entry per row in every list, an empty text for a NULL cell, so the
    // client can pair the lists by position.
    core::Query(
        ctx, errorText, statements::kDroppedOrders.tagFormat, sql, params,
        [&](const db::DbRow& row) {
            reply.send_numbers.push_back(row.text("SendNumber"));
            reply.row_markers.emplace_back();
            const mox::String_T type = row.text("Type");
            reply.type_bodies.push_back(type.empty() ? type : refs.GetTradeBodyByName(type));
            reply.real_names.push_back(row.text("RealName"));
            reply.phones.push_back(row.text("Phone"));
            reply.addresses.push_back(row.text("Address"));
            const mox::String_T shipper = row.text("shipper");
            reply.shipper_bodies.push_back(shipper.empty() ? shipper
                                                           : refs.GetShipperBodyByName(shipper));
            reply.order_ids.push_back(row.text("OrderId"));
        });
}

}  // namespace orders
