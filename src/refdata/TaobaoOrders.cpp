#include "refdata/TaobaoOrders.h"

#include <initializer_list>
#include <string>

#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Time.h"
#include "refdata/RefDataStatements.h"
#include "refdata/SplitColorType.h"

namespace refdata {

using core::ConnectionReady;
using core::Execute;
using core::Int;
using core::Permitted;
using core::Query;
using core::ReferenceCaches;
using core::Text;

namespace {

// Stored with each imported line and matched again by both updates of mode 1. With a different
// text, lines already in the table would no longer be found.
constexpr const char* kTaobaoShipper = "taobao";

mox::String_T Now() {
    return mox::Time::now().convertToString(false);
}

template <class... Lists>
bool SameLength(std::size_t n, const Lists&... lists) {
    // The fold requires every list to have n elements and stops at the first that differs.
    return ((lists.size() == n) && ...);
}

// The lists that a mode reads must be parallel; a request whose lists are
// not is refused as a whole rather than read past an end.
bool ListsMatch(const protocol::KV_ImportTaobaoOrder_Request& r) {
    if (r.mode == 0)
        return SameLength(r.trade_bodies.size(), r.amounts, r.customer_names, r.phones, r.addresses,
                          r.color_types, r.order_ids);
    if (r.mode == 1)
        return SameLength(r.order_ids.size(), r.shipped_markers, r.customer_names, r.phones,
                          r.addresses);
    return true;
}

bool ImportPending(core::CommandContext& ctx, const protocol::KV_ImportTaobaoOrder_Request& r,
                   mox::String_T& errorText) {
    for (std::size_t i = 0; i < r.trade_bodies.size(); ++i) {
        bool imported = false;
        if (!Query(ctx, errorText, statements::kTaobaoLineImported,
                   {Text(r.order_ids[i]), Text(r.color_types[i]), Text(r.trade_bodies[i])},
                   [&](const db::DbRow&) { imported = true; }))
            return false;
        if (imported)
            continue;
        auto parts = SplitColorType(r.color_types[i]);
        db::DbParams itemNames;
        for (const auto& part : parts)
            itemNames.push_back(Text(ctx.refs.GetItemNameByBody(ctx.refs.GetTaobaoItemBody(part))));
        if (!Execute(ctx, errorText, statements::kTaobaoLineInsert,
                     {Text(Now()), Text(r.order_ids[i]), Text(r.trade_bodies[i]), Int(r.amounts[i]),
                      Text(r.customer_names[i]), Text(r.phones[i]), Text(r.addresses[i]),
                      Text(kTaobaoShipper), itemNames[0], itemNames[1], itemNames[2],
                      Text(r.color_types[i])}))
            return false;
    }
    return true;
}

bool ConfirmShipped(core::CommandContext& ctx, const protocol::KV_ImportTaobaoOrder_Request& r,
                    protocol::KV_ImportTaobaoOrder_Reply& reply, mox::String_T& errorText) {
    for (std::size_t i = 0; i < r.order_ids.size(); ++i) {
        if (r.shipped_markers[i].empty())
            continue;
        const auto& orderId = r.order_ids[i];
        int waiting = 0;
        if (!Query(ctx, errorText, statements::kTaobaoWaitingCount, {Text(orderId)},
                   [&](const db::DbRow& row) { row.getInt("a", waiting); }))
            return false;
        if (waiting > 0) {
            mox::Log::message("导入已发货订单成功");
            reply.shipped_count += waiting;
            if (!Execute(ctx, errorText, statements::kTaobaoRedate,
                         {Text(Now()), Text(kTaobaoShipper), Text(orderId)}))
                return false;
        }
        if (!Execute(ctx, errorText, statements::kTaobaoShipped,
                     {Text(r.customer_names[i]), Text(r.phones[i]), Text(r.addresses[i]),
                      Text(kTaobaoShipper), Text(orderId)}))
            return false;
    }
    return true;
}

// Commands 38 and 39: one listing over one table.
struct Listing {
    core::Statement select;  // the filters and the order are appended
    bool byOrderId;          // command 38 narrows to the request's OrderId
};

void ReadTaobaoOrders(core::CommandContext& ctx, const Listing& listing,
                      const protocol::KV_ReadTaobaoSendOrder_Request& request,
                      protocol::KV_ReadTaobaoSendOrder_Reply& reply, mox::String_T& errorText) {
    if (!ConnectionReady(ctx, errorText) ||
        !Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    std::string sql = listing.select.sql;
    db::DbParams params;
    if (listing.byOrderId && !request.order_id.empty()) {
        sql += " AND OrderId = ?";
        params.push_back(Text(request.order_id));
    }
    if (!core::AppendDateRange(sql, params, "AddDate", request.start_date, request.end_date,
                               errorText))
        return;
    sql += " ORDER BY id DESC";
    const ReferenceCaches& refs = ctx.refs;  // as last loaded; not reloaded here
    Query(ctx, errorText, listing.select.tagFormat, sql, params, [&](const db::DbRow& row) {
        row.append("AddDate", reply.add_dates);
        row.append("Trade_Body", reply.trade_bodies);
        row.appendInt("Amount", reply.amounts);
        mox::String_T items, value;
        if (row.get("item_name_1", value))
            items += refs.GetItemBodyByName(value);
        for (const char* column : {"item_name_2", "item_name_3"}) {
            if (row.get(column, value)) {
                items += ",";
                items += refs.GetItemBodyByName(value);
            }
        }
        reply.items_texts.push_back(items);
        row.append("OrderId", reply.order_ids);
        row.append("CusName", reply.customer_names);
        row.append("Phone", reply.phones);
        row.append("Address", reply.addresses);
        row.append("ColorType", reply.color_types);
    });
}

// A refusal that is not a failure: the text goes to the client and to the log.
void Refuse(const char* text, mox::String_T& errorText) {
    // Being void, it can be returned directly, so a caller refuses and leaves in one statement.
    errorText = text;
    mox::Log::message("%s", text);
}

}  // namespace

void ImportTaobaoOrder(core::CommandContext& ctx,
                       const protocol::KV_ImportTaobaoOrder_Request& request,
                       protocol::KV_ImportTaobaoOrder_Reply& reply, mox::String_T& errorText) {
    if (!ConnectionReady(ctx, errorText) ||
        !Permitted(ctx, request.user_id, core::AuthorityRule::OneOrAtLeast3, errorText))
        return;
    if (!ListsMatch(request))
        return Refuse(kTaobaoListsDiffer, errorText);
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    if (request.mode == 0)
        ImportPending(ctx, request, errorText);
    else if (request.mode == 1)
        ConfirmShipped(ctx, request, reply, errorText);
}

void ReadTaobaoSendOrder(core::CommandContext& ctx,
                         const protocol::KV_ReadTaobaoSendOrder_Request& request,
                         protocol::KV_ReadTaobaoSendOrder_Reply& reply, mox::String_T& errorText) {
    ReadTaobaoOrders(ctx, {statements::kShippedTaobaoLines, true}, request, reply, errorText);
}

void ReadTaobaoReturnOrder(core::CommandContext& ctx,
                           const protocol::KV_ReadTaobaoSendOrder_Request& request,
                           protocol::KV_ReadTaobaoSendOrder_Reply& reply,
                           mox::String_T& errorText) {
    ReadTaobaoOrders(ctx, {statements::kReturnedTaobaoLines, false}, request, reply, errorText);
}

void HandleTaobaoSendToReturn(core::CommandContext& ctx,
                              const protocol::KV_HandleTaobaoSendToReturn_Request& request,
                              protocol::KV_HandleTaobaoSendToReturn_Reply&,
                              mox::String_T& errorText) {
    int32_t repertory = 0;
    if (!ConnectionReady(ctx, errorText) ||
        !Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText,
                   [&](core::LoggedInUser& user) { repertory = user.repertory; }))
        return;
    if (request.order_id.empty() || request.trade_body.empty() || request.color_type.empty())
        return Refuse(kReturnFieldsEmpty, errorText);
    const db::DbParams key = {Text(request.order_id), Text(request.trade_body),
                              Text(request.color_type)};
    bool returned = false;
    if (!Query(ctx, errorText, statements::kTaobaoLineReturned, key,
               [&](const db::DbRow&) { returned = true; }))
        return;
    if (returned)
        return Refuse(kAlreadyReturned, errorText);

    // The shipped line, first row only. Its own values are copied, not the
    // request's.
    static constexpr const char* kCopied[] = {
        "OrderId",     "Trade_Body",  "CusName",     "Phone",       "Address",  "item_name_1",
        "item_name_2", "item_name_3", "item_name_4", "item_name_5", "ColorType"};
    bool found = false;
    db::DbValue amount;  // NULL stays NULL
    db::DbParams copied;
    if (!Query(ctx, errorText, statements::kShippedTaobaoLine, key, [&](const db::DbRow& row) {
            if (found)
                return;
            found = true;
            int value = 0;
            if (row.getInt("Amount", value))
                amount = Int(value);
            for (const char* column : kCopied) copied.push_back(Text(row.text(column)));
        }))
        return;
    // Without a shipped line the copy would be an empty, wrong return record.
    if (!found)
        return Refuse(kNoShippedOrder, errorText);

    db::DbParams params = {Text(Now())};
    params.insert(params.end(), copied.begin(), copied.begin() + 2);  // OrderId, Trade_Body
    params.push_back(amount);
    params.insert(params.end(), copied.begin() + 2, copied.end());
    params.push_back(Int(repertory));
    Execute(ctx, errorText, statements::kTaobaoReturnInsert, params);
}

}  // namespace refdata
