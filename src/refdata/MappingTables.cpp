#include "refdata/MappingTables.h"

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"

namespace refdata {

using core::ConnectionReady;
using core::Execute;
using core::Permitted;
using core::Query;
using core::Text;
using core::UnknownOperationText;

namespace {

enum Operation { kList = 0, kUpdate = 1, kInsert = 2 };

// One mapping command: the change for the operation (none for a listing),
// then the listing into the reply's two lists.
struct Mapping {
    const char* tagFormat;
    const char* changeSql;  // nullptr: nothing to change
    mox::DbParams changeParams;
    const char* listSql;
    const char* keyColumn;
    const char* valueColumn;
    std::vector<mox::String_T>& keys;
    std::vector<mox::String_T>& values;
};

// Change and listing; false when a statement failed (the map then stays as
// it was).
bool ChangeAndList(CommandContext& ctx, const Mapping& m, mox::String_T& errorText) {
    if (m.changeSql && !Execute(ctx, errorText, m.tagFormat, m.changeSql, m.changeParams))
        return false;
    return Query(ctx, errorText, m.tagFormat, m.listSql, {}, [&](const DbRow& row) {
        row.append(m.keyColumn, m.keys);
        row.append(m.valueColumn, m.values);
    });
}

bool Admitted(CommandContext& ctx, int32_t uid, int32_t operation, mox::String_T& errorText) {
    if (!ConnectionReady(ctx, errorText) ||
        !Permitted(ctx, uid, AuthorityRule::AtLeast3, errorText))
        return false;
    if (operation == kList || operation == kUpdate || operation == kInsert)
        return true;
    errorText = UnknownOperationText(operation);
    return false;
}

}  // namespace

void HandleTaobaoMappingTab(CommandContext& ctx, const KV_TaobaoMappingTab_Request& request,
                            KV_TaobaoMappingTab_Reply& reply, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, request.operation, errorText))
        return;
    Mapping m{"\t [Handle_TaobaoMappingTab] %s",
              nullptr,
              {},
              "SELECT * FROM backend_Fennick_TaobaoMappingTab ORDER BY Item_Body DESC",
              "Taobao_Body",
              "Item_Body",
              reply.taobao_bodies,
              reply.item_bodies};
    if (request.operation == kUpdate) {
        m.changeSql =
            "UPDATE backend_Fennick_TaobaoMappingTab SET Taobao_Body = ? "
            "WHERE Item_Body = ? AND Taobao_Body = ?";
        m.changeParams = {Text(request.new_taobao_body), Text(request.item_body),
                          Text(request.old_taobao_body)};
    } else if (request.operation == kInsert) {
        // No duplicate test here: an identical second row is the table's business.
        m.changeSql =
            "INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body, Valid) "
            "VALUES (?, ?, 1)";
        m.changeParams = {Text(request.new_taobao_body), Text(request.item_body)};
    }
    if (ChangeAndList(ctx, m, errorText))
        ctx.refs.LoadTaobaoTradeMap(ctx.db);
}

void HandleHaiXinMappingTab(CommandContext& ctx, const KV_HaiXinMappingTab_Request& request,
                            KV_HaiXinMappingTab_Reply& reply, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, request.operation, errorText))
        return;
    Mapping m{"\t [Handle_HaiXinMappingTab] %s",
              nullptr,
              {},
              "SELECT * FROM backend_Fennick_HaiXinMappingTab",
              "HaiXinTrade_Body",
              "Trade_Body",
              reply.haixin_trade_bodies,
              reply.trade_bodies};
    if (request.operation == kUpdate) {
        m.changeSql =
            "UPDATE backend_Fennick_HaiXinMappingTab SET HaiXinTrade_Body = ? "
            "WHERE Trade_Body = ?";
        m.changeParams = {Text(request.haixin_trade_body), Text(request.trade_body)};
    } else if (request.operation == kInsert) {
        // Tested against the map as last loaded (by command 33 or 45).
        if (!ctx.refs.GetHaiXinBodyByTradeBody(request.trade_body).empty()) {
            errorText = mox::String_T::printf("商品[%s]已存在", request.trade_body.c_str());
            return;
        }
        m.changeSql =
            "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body, Valid) "
            "VALUES (?, ?, 1)";
        m.changeParams = {Text(request.haixin_trade_body), Text(request.trade_body)};
    }
    if (ChangeAndList(ctx, m, errorText))
        ctx.refs.LoadHaiXinTradeMap(ctx.db);
}

}  // namespace refdata
