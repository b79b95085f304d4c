#include "refdata/MasterData.h"

#include <functional>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"

namespace refdata {

using core::ConnectionReady;
using core::Execute;
using core::Int;
using core::Permitted;
using core::Query;
using core::Text;
using core::UnknownOperationText;

namespace {

enum Operation { kList = 1, kUpdate = 2, kInsert = 3 };

constexpr const char* kWritten = "request";

// What one maintenance command runs for each operation.
struct Maintenance {
    const char* tagFormat;
    const char* listSql;
    std::function<void(const DbRow&)> onRow;  // appends the row to the reply's lists
    const char* updateSql;
    mox::DbParams updateParams;
    const char* insertSql;
    mox::DbParams insertParams;
    // Set when the insert's key is already in the cache as last loaded: the
    // refusal text, and nothing reaches the database.
    mox::String_T existsText;
};

// Connection test (stop) and an authority of at least 3.
bool Admitted(CommandContext& ctx, int32_t uid, mox::String_T& errorText) {
    return ConnectionReady(ctx, errorText) &&
           Permitted(ctx, uid, AuthorityRule::AtLeast3, errorText);
}

void RunMaintenance(CommandContext& ctx, int32_t operation, const Maintenance& m,
                    mox::String_T& errorText) {
    switch (operation) {
        case kList:
            Query(ctx, errorText, m.tagFormat, m.listSql, {}, m.onRow);
            return;
        case kUpdate:
            if (Execute(ctx, errorText, m.tagFormat, m.updateSql, m.updateParams))
                errorText = kWritten;
            return;
        case kInsert:
            if (!m.existsText.empty()) {
                errorText = m.existsText;
                return;
            }
            if (Execute(ctx, errorText, m.tagFormat, m.insertSql, m.insertParams))
                errorText = kWritten;
            return;
        default:
            errorText = UnknownOperationText(operation);
    }
}

mox::String_T ExistsText(const char* format, const mox::String_T& key, bool cached) {
    return cached ? mox::String_T::printf(format, key.c_str()) : mox::String_T();
}

}  // namespace

void HandleGoodsTable(CommandContext& ctx, const KV_ReadGoodsTable_Request& request,
                      KV_ReadGoodsTable_Reply& reply, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, errorText))
        return;
    // The shipper's body is taken from the cache, not from the client.
    mox::String_T shipperBody = ctx.refs.GetShipperBodyByName(request.shipper);
    Maintenance m{
        "\t [E_KV_GoodsTable] %s",
        "SELECT * FROM user_malls_itemlist_tab ORDER BY item_type DESC",
        [&](const DbRow& row) {
            row.append("item_name", reply.item_names);
            row.append("item_body", reply.item_bodies);
            row.append("item_type", reply.item_types);
            row.append("shipper", reply.shippers);
            row.append("shipper_body", reply.shipper_bodies);
            reply.flags.push_back(reply.item_names.back().empty() ? 0 : 1);
            row.appendInt("price", reply.prices);
        },
        "UPDATE user_malls_itemlist_tab SET item_body = ?, item_type = ?, shipper = ?, "
        "shipper_body = ?, price = ? WHERE item_name = ?",
        {Text(request.item_body), Text(request.item_type), Text(request.shipper), Text(shipperBody),
         Int(request.price), Text(request.item_name)},
        "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, "
        "shipper_body, price) VALUES (?, ?, ?, ?, ?, ?)",
        {Text(request.item_name), Text(request.item_body), Text(request.item_type),
         Text(request.shipper), Text(shipperBody), Int(request.price)},
        ExistsText("物料[%s]已存在", request.item_name,
                   !ctx.refs.GetItemBodyByName(request.item_name).empty()),
    };
    RunMaintenance(ctx, request.operation, m, errorText);
}

void HandleChannelTable(CommandContext& ctx, const KV_ReadChannelTable_Request& request,
                        KV_ReadChannelTable_Reply& reply, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, errorText))
        return;
    Maintenance m{
        "\t [E_KV_ChannelTable] %s",
        "SELECT * FROM backend_Fennick_Shipper",
        [&](const DbRow& row) {
            row.append("shipper", reply.shippers);
            row.append("shipper_body", reply.shipper_bodies);
            row.appendInt("Able", reply.able_values);
        },
        "UPDATE backend_Fennick_Shipper SET shipper_body = ?, Able = ? WHERE shipper = ?",
        {Text(request.shipper_body), Int(request.able), Text(request.shipper)},
        "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES (?, ?, ?)",
        {Text(request.shipper), Text(request.shipper_body), Int(request.able)},
        ExistsText("渠道[%s]已存在", request.shipper,
                   !ctx.refs.GetShipperBodyByName(request.shipper).empty()),
    };
    RunMaintenance(ctx, request.operation, m, errorText);
}

void HandleSetMealTable(CommandContext& ctx, const KV_ReadSetMealTable_Request& request,
                        KV_ReadSetMealTable_Reply& reply, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, errorText))
        return;
    // The set-meal caches themselves are not reloaded: the duplicate test
    // sees them as the last command left them.
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    const auto& r = request;
    Maintenance m{
        "\t [ReadHandle_TradeTable] %s",
        "SELECT * FROM user_malls_tradelist_tab ORDER BY trade_name",
        [&](const DbRow& row) {
            row.append("trade_name", reply.trade_names);
            row.append("trade_body", reply.trade_bodies);
            row.append("trade_type", reply.trade_types);
            row.append("item_1", reply.item_1_names);
            row.append("item_2", reply.item_2_names);
            row.append("item_3", reply.item_3_names);
            row.append("item_1_num", reply.item_1_nums);
            row.append("item_2_num", reply.item_2_nums);
            row.append("item_3_num", reply.item_3_nums);
            row.append("price", reply.prices);
            row.appendInt("Valid", reply.valid_values);
        },
        "UPDATE user_malls_tradelist_tab SET trade_body = ?, trade_type = ?, item_1 = ?, "
        "item_2 = ?, item_3 = ?, price = ?, Valid = ?, item_1_num = ?, item_2_num = ?, "
        "item_3_num = ? WHERE trade_name = ?",
        {Text(r.trade_body), Text(r.trade_type), Text(r.item_1), Text(r.item_2), Text(r.item_3),
         Text(r.price), Int(r.valid), Text(r.item_1_num), Text(r.item_2_num), Text(r.item_3_num),
         Text(r.trade_name)},
        "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, trade_type, price, Valid, "
        "item_1, item_1_num, item_2, item_2_num, item_3, item_3_num) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Text(r.trade_name), Text(r.trade_body), Text(r.trade_type), Text(r.price), Int(r.valid),
         Text(r.item_1), Text(r.item_1_num), Text(r.item_2), Text(r.item_2_num), Text(r.item_3),
         Text(r.item_3_num)},
        ExistsText("商品[%s]已存在", r.trade_name,
                   !ctx.refs.GetTradeBodyByName(r.trade_name).empty()),
    };
    RunMaintenance(ctx, request.operation, m, errorText);
}

void HandleRepertoryTable(CommandContext& ctx, const KV_ReadRepertory_Request& request,
                          KV_ReadRepertory_Reply& reply, mox::String_T& errorText) {
    if (!Permitted(ctx, request.user_id, AuthorityRule::AtLeast3, errorText))
        return;
    if (request.operation == kUpdate) {
        // A failed update is reported (a silent "0" would tell the user the
        // address was saved); the listing follows either way.
        Execute(ctx, errorText, "\t [LoadRepertoryTable] %s",
                "UPDATE backend_Fennick_Repertory SET ExpressAddress_1 = ?, ExpressAddress_2 = ?, "
                "ExpressAddress_3 = ?, ExpressPhone = ?, ExpressAddressInfo = ? "
                "WHERE RepertoryName = ?",
                {Text(request.express_address_1), Text(request.express_address_2),
                 Text(request.express_address_3), Text(request.express_phone),
                 Text(request.express_address_info), Text(request.repertory_name)});
    }
    ctx.refs.LoadRepertoryTable(ctx.db);
    for (const auto& [id, info] : ctx.refs.repertories()) reply.warehouses.push_back(info);
}

}  // namespace refdata
