#include "refdata/BaseInformation.h"

#include "core/ReferenceCaches.h"

namespace refdata {

void HandleBaseInformation(core::CommandContext& ctx, const protocol::KV_BaseInformation_Request&,
                           protocol::KV_BaseInformation_Reply& reply, mox::String_T&) {
    core::ReferenceCaches& refs = ctx.refs;
    // Each loader tests the connection and catches its own failures. The
    // Taobao map is refreshed for the commands after this one but not sent;
    // the HaiXin map is left alone.
    refs.LoadItem(ctx.db);
    refs.LoadShipper(ctx.db);
    refs.LoadTradeInformation(ctx.db);
    refs.LoadRepertoryTable(ctx.db);
    refs.LoadTaobaoTradeMap(ctx.db);

    reply.items.clear();
    reply.items.reserve(refs.items().size());
    for (const auto& [name, item] : refs.items()) reply.items.push_back(item);
    reply.shippers.clear();
    for (const auto& [shipper, body] : refs.shippers())
        reply.shippers.push_back(protocol::ShipperInfo{shipper, body, 0});
    reply.warehouses.clear();
    for (const auto& [id, info] : refs.repertories()) reply.warehouses.push_back(info);
    reply.set_meals = refs.trades();
    reply.item_types = refs.itemTypes();
}

}  // namespace refdata
