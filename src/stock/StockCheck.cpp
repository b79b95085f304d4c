#include "stock/StockCheck.h"

#include <algorithm>
#include <array>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "stock/StockFigures.h"

namespace stock {

namespace {

constexpr const char* kStockTag = "\t 检查库存量失败 %s";
constexpr const char* kOrderTag = "\t CheckRepertoryAble %s";
constexpr const char* kReissueBody = "物料补发";

using ItemSlots = std::array<mox::String_T, 3>;

bool Contains(const std::vector<mox::String_T>& names, const mox::String_T& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

enum class Read { Found, Missing, Failed };

// Type and item slots of the first row a statement returns; logOrder writes
// the order's lines ("Type : %s", "item_name_1 : %s" ...).
struct FirstRow {
    mox::String_T type;
    ItemSlots items;
};

Read ReadFirstRow(CommandContext& ctx, const char* sql, const mox::String_T& sendNumber,
                  bool logOrder, FirstRow& first) {
    mox::String_T errorText;
    bool found = false;
    bool ok = core::Query(
        ctx, errorText, kOrderTag, sql, {std::string(sendNumber)}, [&](const DbRow& row) {
            if (found)
                return;
            found = true;
            if (logOrder && row.get("Type", first.type))
                mox::Log::message("Type : %s", first.type.c_str());
            for (int k = 0; k < 3; ++k) {
                const std::string column = "item_name_" + std::to_string(k + 1);
                if (row.get(column.c_str(), first.items[k]) && logOrder)
                    mox::Log::message("%s : %s", column.c_str(), first.items[k].c_str());
            }
        });
    if (!ok)
        return Read::Failed;
    return found ? Read::Found : Read::Missing;
}

}  // namespace

void LoadStockMap(CommandContext& ctx, int32_t warehouse, const std::vector<mox::String_T>& items,
                  StockMap& stock) {
    mox::String_T errorText;
    std::optional<mox::String_T> cutOff;
    if (!ReadSnapshotCutOff(ctx, errorText, kStockTag, cutOff))
        return;
    std::vector<SnapshotRow> snapshot;
    if (!ReadSnapshotRows(ctx, errorText, kStockTag, cutOff, snapshot))
        return;

    MovementScope scope{{warehouse}, {}, cutOff.value_or(""), ""};
    for (const auto& name : items)
        if (IsRealItem(ctx, name) && !Contains(scope.items, name))
            scope.items.push_back(name);
    std::sort(scope.items.begin(), scope.items.end());
    Movements movements;
    if (!scope.items.empty() && !ReadMovements(ctx, errorText, kStockTag, scope, movements))
        return;
    for (const auto& name : scope.items) {
        const int32_t now = StockNow(movements[{name, warehouse}], InSetMeal(ctx, name));
        stock[name] = now;
        mox::Log::message("%d %s 库存 %d", warehouse, ctx.refs.GetItemBodyByName(name).c_str(),
                          now);
    }
    if (warehouse < 1 || warehouse > 3)
        return;
    for (const SnapshotRow& row : snapshot)
        if (Contains(items, row.itemName))
            stock[row.itemName] =
                static_cast<int32_t>(int64_t{stock[row.itemName]} + row.of(warehouse));
}

bool CheckRepertoryAble(CommandContext& ctx, const mox::String_T& sendNumber, int32_t warehouse) {
    if (!ctx.db.EnsureOpen()) {
        mox::Log::error("数据库连接失败");
        mox::Log::whistle(false);
        return false;
    }
    ReloadStockCaches(ctx);

    FirstRow order;
    switch (ReadFirstRow(ctx,
                         "SELECT Type, item_name_1, item_name_2, item_name_3 FROM "
                         "backend_Fennick_Logistics WHERE SendNumber = ?",
                         sendNumber, true, order)) {
        case Read::Failed:
            return true;
        case Read::Missing:
            return false;
        case Read::Found:
            break;
    }
    ItemSlots items = order.items;
    if (ctx.refs.GetTradeBodyByName(order.type) == kReissueBody) {
        FirstRow reissue;
        switch (ReadFirstRow(ctx,
                             "SELECT item_name_1, item_name_2, item_name_3 FROM "
                             "backend_Fennick_Reissue WHERE NewSendNumber = ?",
                             sendNumber, false, reissue)) {
            case Read::Failed:
                return true;
            case Read::Missing:
                return false;
            case Read::Found:
                break;
        }
        items = reissue.items;
    }

    std::vector<mox::String_T> names;
    for (const auto& name : items)
        if (!name.empty())
            names.push_back(name);
    StockMap stock;
    LoadStockMap(ctx, warehouse, names, stock);
    for (const auto& name : names) {
        if (stock[name] <= 0) {
            mox::Log::message("item_name: %s 不足！ -- 补发", name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace stock
