#include "orders/ShipOrder.h"

#include <vector>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Time.h"
#include "orders/OrderRows.h"
#include "orders/OrderStatements.h"

namespace orders {

namespace {

using core::Int;
using core::Text;

constexpr const char* kNoSuchOrder = "查不到订单号！";
constexpr const char* kSingleParcelTemplate = "SMS_71205108";
constexpr const char* kMultiParcelTemplate = "SMS_71260141";
constexpr const char* kSeparator = "，";

// Joins the non-empty texts with the separator; present[k] says whether
// part k counts as given (the single-parcel message decides on the item
// names, so a name without an item text still takes its separator).
mox::String_T JoinItems(const mox::String_T (&texts)[3], const bool (&present)[3]) {
    mox::String_T joined;
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        if (!present[k])
            continue;
        // Depends on an earlier part having counted, not on joined being non-empty: an empty but
        // present first text followed by "B" gives "，B".
        if (any)
            joined += kSeparator;
        joined += texts[k];
        any = true;
    }
    return joined;
}

}  // namespace

void ShipmentNotice(core::CommandContext& ctx, ShipmentTextSender* texts, mox::String_T& errorText,
                    const mox::String_T& sendNumber, const mox::String_T& expressCompany,
                    const mox::String_T& expressNumber, const ItemsRow& itemsRow) {
    // The message names the set meal's goods; right after a start nothing
    // may have loaded them yet.
    ctx.refs.LoadIfNeverLoaded(
        ctx.db, {core::ReferenceCaches::Cache::Trade, core::ReferenceCaches::Cache::Item});
    std::vector<int> states;
    mox::String_T type, phone;
    if (!core::Query(ctx, errorText, statements::kNoticeParcels, {Text(sendNumber)},
                     [&](const db::DbRow& row) {
                         row.get("Type", type);
                         int state = 0;
                         if (row.getInt("State", state))
                             states.push_back(state);
                         row.get("Phone", phone);
                     }))
        return;

    const core::ReferenceCaches& refs = ctx.refs;
    const protocol::TradeInfo meal = refs.GetTradeByName(type);
    core::ShipmentText text;
    text.sendNumber = sendNumber;
    text.signName = texts ? texts->SignName() : mox::String_T();
    text.item = meal.trade_body;
    text.expressCompany = expressCompany;
    text.expressNumber = expressNumber;
    text.receiver = phone;

    if (states.size() == 1) {
        const mox::String_T* names[3] = {&meal.item_1, &meal.item_2, &meal.item_3};
        mox::String_T bodies[3];
        bool present[3];
        for (int k = 0; k < 3; ++k) {
            bodies[k] = refs.GetItemBodyByName(*names[k]);
            present[k] = !names[k]->empty();
        }
        text.templateCode = kSingleParcelTemplate;
        text.itemDetail = JoinItems(bodies, present);
    } else {
        int shipped = 0;
        for (int state : states)
            if (state == kShipped || state == kThirdParty)
                ++shipped;
        mox::String_T names[3];
        bool first = true;
        const auto readItems = [&](const db::DbRow& row) {
            if (!first)
                return;
            first = false;
            row.get("item_name_1", names[0]);
            row.get("item_name_2", names[1]);
            row.get("item_name_3", names[2]);
        };
        // Under the tag of 19, whichever command the notice is for.
        const char* tag = statements::kShipTag;
        const bool read =
            itemsRow.logged
                ? core::Query(ctx, errorText, tag, itemsRow.sql, itemsRow.params, readItems)
                : ctx.db.ReadRows(errorText, tag, itemsRow.sql, itemsRow.params, readItems);
        if (!read)
            return;
        mox::String_T bodies[3];
        bool present[3];
        for (int k = 0; k < 3; ++k) {
            bodies[k] = refs.GetItemBodyByName(names[k]);
            present[k] = !bodies[k].empty();
        }
        text.multiParcel = true;
        text.templateCode = kMultiParcelTemplate;
        text.itemPart =
            mox::String_T::printf(" %d / %d ", shipped, static_cast<int>(states.size()));
        text.itemDetail = JoinItems(bodies, present);
    }
    if (texts)
        texts->Send(std::move(text));
}

void HandleState(core::CommandContext& ctx, ShipmentTextSender* texts,
                 const protocol::KV_HandleState_Request& request,
                 protocol::KV_HandleState_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText))
        return;
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);

    const mox::String_T shipper = ctx.refs.GetShipperNameByBody(request.shipper_body);
    // The warehouse cache as the login left it.
    const int32_t repertory = ctx.refs.GetRepertoryIdByName(request.warehouse_name);
    reply.shipped = 0;
    int marked = 0;
    if (!core::Execute(
            ctx, errorText, statements::kShip,
            {Int(request.state), Text(request.express_company), Text(request.express_number),
             Int(repertory), Text(request.consignee_name), Text(request.phone),
             Text(request.address), Text(mox::Time::now().convertToString(false)), Text(shipper),
             Text(request.send_number)},
            &marked))
        return;
    // Nothing of that send number and shipper: a failure, not a shipment;
    // the lock stays, so the parcel is still the user's to ship.
    if (marked == 0) {
        errorText = kNoSuchOrder;
        return;
    }
    if (request.state == kShipped)
        reply.shipped = 1;
    // Only the lock of the user who logged in over this connection.
    ctx.users.ReleasePrintLock(request.user_id, ctx.connectionNumber);

    ShipmentNotice(ctx, texts, errorText, request.send_number, request.express_company,
                   request.express_number,
                   {statements::kShippedOrderItems, {Text(shipper), Text(request.order_id)}, true});
}

}  // namespace orders
