#include "orders/StateChanges.h"

#include <string>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Time.h"
#include "orders/OrderRows.h"
#include "orders/OrderStatements.h"
#include "orders/ShipOrder.h"

namespace orders {

namespace {

using core::Int;
using core::Text;

// Commands 20 and 21: one parcel from one state to another.
struct StateMove {
    int from;
    int to;
    int32_t resultCode;  // written whether or not a row matched
    const core::Statement& statement;
    // Set for dropping only: a refused drop gives up the user's print lock, a refused restore
    // leaves it alone.
    bool releaseLockWhenRefused;
};

void MoveState(core::CommandContext& ctx, const StateMove& move,
               const protocol::KV_HandleStateOther_Request& request,
               protocol::KV_HandleStateOther_Reply& reply, mox::String_T& errorText) {
    if (!core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText)) {
        if (move.releaseLockWhenRefused)
            ctx.users.ReleasePrintLock(request.user_id, ctx.connectionNumber);
        return;
    }
    core::Execute(ctx, errorText, move.statement,
                  {Int(move.to), Text(ctx.refs.GetShipperNameByBody(request.shipper_body)),
                   Text(request.order_id), Int(move.from), Text(request.send_number)});
    reply.result_code = move.resultCode;
}

}  // namespace

void DropWaitingOrder(core::CommandContext& ctx,
                      const protocol::KV_HandleStateOther_Request& request,
                      protocol::KV_HandleStateOther_Reply& reply, mox::String_T& errorText) {
    static constexpr StateMove kDrop{kWaiting, kDropped, 1, statements::kDrop, true};
    MoveState(ctx, kDrop, request, reply, errorText);
}

void RestoreDroppedOrder(core::CommandContext& ctx,
                         const protocol::KV_HandleStateOther_Request& request,
                         protocol::KV_HandleStateOther_Reply& reply, mox::String_T& errorText) {
    static constexpr StateMove kRestore{kDropped, kWaiting, 40, statements::kRestore, false};
    MoveState(ctx, kRestore, request, reply, errorText);
}

void SetStateThirdSent(core::CommandContext& ctx, ShipmentTextSender* texts,
                       const protocol::KV_SetStateThirdSent_Request& request,
                       protocol::KV_SetStateThirdSent_Reply&, mox::String_T& errorText) {
    const mox::String_T& sendNumber = request.send_number;
    if (!core::Execute(
            ctx, errorText, statements::kHandOver,
            {Text(request.express_company), Text(request.express_number), Text(sendNumber)}))
        return;  // nothing is known to be stored, so nothing is told
    // The message tells what the handed-over rows carry: a repeated request
    // with another tracking number changes no row and must not announce it.
    bool handedOver = false;
    mox::String_T company, number;
    const core::Statement& handedOverRows = statements::kHandedOver;
    if (!ctx.db.ReadRows(errorText, handedOverRows.tagFormat, handedOverRows.sql,
                         {Text(sendNumber)}, [&](const db::DbRow& row) {
                             if (handedOver)
                                 return;
                             handedOver = true;
                             row.get("ExpressCompany", company);
                             row.get("ExpressNum", number);
                         }))
        return;
    if (!handedOver)
        return;
    ShipmentNotice(ctx, texts, errorText, sendNumber, company, number,
                   {handedOverRows.sql, {Text(sendNumber)}, false});
}

void HandSentExpressNumber(core::CommandContext& ctx,
                           const protocol::KV_HandSentExpressNumber_Request& request,
                           protocol::KV_HandSentExpressNumber_Reply&, mox::String_T& errorText) {
    if (!core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    if (!core::Execute(ctx, errorText, statements::kExpressNumberUpdate,
                       {Text(request.express_number), Text(request.send_number)}))
        errorText = kExpressNumberFailed;
}

void CheckSentOrder(core::CommandContext& ctx, const protocol::KV_CheckSentOrder_Request& request,
                    protocol::KV_CheckSentOrder_Reply& reply, mox::String_T& errorText) {
    for (const mox::String_T& orderId : request.order_ids) {
        bool found = false;
        const bool ok = core::Query(ctx, errorText, statements::kShippedOrder, {Text(orderId)},
                                    [&](const db::DbRow& row) {
                                        if (found)
                                            return;
                                        found = true;
                                        // Passed on as stored, untrimmed; a NULL is an empty text
                                        // so the three lists stay parallel.
                                        mox::String_T number, company;
                                        row.getUntrimmed("ExpressNum", number);
                                        row.getUntrimmed("ExpressCompany", company);
                                        reply.order_ids.push_back(orderId);
                                        reply.express_numbers.push_back(number);
                                        reply.express_companies.push_back(company);
                                    });
        if (!ok)
            return;
    }
}

void UpdateWaitforSendOrder(core::CommandContext& ctx,
                            const protocol::KV_GoodsTable_UpdateWaitforSendOrder_Request& request,
                            protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText) {
    if (request.send_number.empty()) {
        errorText = kNoSendNumberToUpdate;
        return;
    }
    if (!core::Execute(ctx, errorText, statements::kAddressUpdate,
                       {Text(request.province), Text(request.city), Text(request.county),
                        Text(request.address), Text(request.consignee_name), Text(request.phone),
                        Text(request.send_number)}))
        return;
    // As last loaded, but loaded: right after a start the rows would have
    // no set-meal and shipper texts.
    ctx.refs.LoadIfNeverLoaded(
        ctx.db, {core::ReferenceCaches::Cache::Trade, core::ReferenceCaches::Cache::Shipper});
    const core::ReferenceCaches& refs = ctx.refs;
    core::Query(ctx, errorText, statements::kWaitingAfterUpdate, {}, [&](const db::DbRow& row) {
        AppendWaitForSendInfo(row, refs, RowView::Waiting, reply.rows);
    });
}

void ImportErpSend(core::CommandContext& ctx, const protocol::KV_ImportErpSend_Request& request,
                   protocol::KV_ImportErpSend_Reply&, mox::String_T& errorText) {
    const protocol::KV_ImportErpSend_Request& r = request;
    if (!ListsCover(r.order_ids.size(), r.status_texts, r.express_companies, r.express_numbers,
                    r.warehouse_names)) {
        errorText = kListsDiffer;
        mox::Log::message("%s", kListsDiffer);
        return;
    }
    for (std::size_t i = 0; i < r.order_ids.size(); ++i) {
        if (r.status_texts[i] != "已发货")
            continue;
        // Reissue orders are stored without an order id: an empty one would
        // mark every one of them shipped with this line's tracking number.
        if (mox::String_T::trimmed(r.order_ids[i]).empty()) {
            mox::Log::warning(kEmptyErpOrderId, i + 1, r.express_numbers[i].c_str());
            continue;
        }
        if (!core::Execute(
                ctx, errorText, statements::kErpShipped,
                {Text(mox::Time::now().convertToString(false)), Text(r.express_companies[i]),
                 Text(r.express_numbers[i]),
                 Int(ctx.refs.GetRepertoryIdByName(r.warehouse_names[i])), Text(r.order_ids[i])}))
            return;
    }
}

}  // namespace orders
