#include "stock/StockCheck.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "stock/StockFigures.h"
#include "stock/StockStatements.h"

namespace stock {

namespace {

// The figures' statements are logged under the check's own tag.
constexpr const char* kStockTag = statements::kStockCheckTag;
// Compared with the cached body text of the order's type, so it has to equal that text exactly;
// otherwise a reissue order would be checked by its own slots.
constexpr const char* kReissueBody = "物料补发";

using ItemSlots = std::array<mox::String_T, 3>;

bool Contains(const std::vector<mox::String_T>& names, const mox::String_T& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

enum class Read { Found, Missing, Failed };

// The check's answer when a read found no row: a failed read lets the order
// through, a missing row does not. Nothing when the row was found.
std::optional<bool> AnswerWithoutRow(Read read) {
    switch (read) {
        case Read::Failed:
            return true;
        case Read::Missing:
            return false;
        case Read::Found:
            break;
    }
    return std::nullopt;
}

// Type and item slots of the first row a statement returns; logOrder writes
// the order's lines ("Type : %s", "item_name_1 : %s" ...).
struct FirstRow {
    mox::String_T type;
    ItemSlots items;
};

Read ReadFirstRow(core::CommandContext& ctx, const core::Statement& statement,
                  const mox::String_T& sendNumber, bool logOrder, FirstRow& first) {
    mox::String_T errorText;
    bool found = false;
    bool ok = core::Query(
        ctx, errorText, statement, {std::string(sendNumber)}, [&](const db::DbRow& row) {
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

// The names of the items the order ships: its own slots, or for a reissue
// order those of its reissue record. An answer instead when a row is missing
// or could not be read.
std::optional<bool> ShippedItems(core::CommandContext& ctx, const mox::String_T& sendNumber,
                                 bool logOrder, std::vector<mox::String_T>& names) {
    FirstRow order;
    if (auto answer = AnswerWithoutRow(
            ReadFirstRow(ctx, statements::kCheckedOrder, sendNumber, logOrder, order)))
        return answer;
    ItemSlots items = order.items;
    if (ctx.refs.GetTradeBodyByName(order.type) == kReissueBody) {
        FirstRow reissue;
        if (auto answer = AnswerWithoutRow(
                ReadFirstRow(ctx, statements::kCheckedReissue, sendNumber, false, reissue)))
            return answer;
        items = reissue.items;
    }
    for (const auto& name : items)
        if (!name.empty())
            names.push_back(name);
    return std::nullopt;
}

}  // namespace

bool LoadStockMap(core::CommandContext& ctx, int32_t warehouse,
                  const std::vector<mox::String_T>& items, StockMap& stock) {
    mox::String_T errorText;
    std::optional<mox::String_T> cutOff;
    if (!ReadSnapshotCutOff(ctx, errorText, kStockTag, cutOff))
        return false;
    std::vector<SnapshotRow> snapshot;
    if (!ReadSnapshotRows(ctx, errorText, kStockTag, cutOff, snapshot))
        return false;

    MovementScope scope{{warehouse}, {}, cutOff.value_or(""), ""};
    for (const auto& name : items)
        if (IsRealItem(ctx, name) && !Contains(scope.items, name))
            scope.items.push_back(name);
    std::sort(scope.items.begin(), scope.items.end());
    Movements movements;
    if (!scope.items.empty() && !ReadMovements(ctx, errorText, kStockTag, scope, movements))
        return false;
    for (const auto& name : scope.items) {
        const int32_t now = StockNow(movements[{name, warehouse}], InSetMeal(ctx, name));
        stock[name] = now;
        mox::Log::message("%d %s 库存 %d", warehouse, ctx.refs.GetItemBodyByName(name).c_str(),
                          now);
    }
    if (warehouse < 1 || warehouse > 3)
        return true;
    std::vector<mox::String_T> distinct;
    for (const auto& name : items)
        if (!Contains(distinct, name))
            distinct.push_back(name);
    for (const auto& name : distinct)
        if (const SnapshotRow* row = FirstRowOf(snapshot, name))
            stock[name] = static_cast<int32_t>(int64_t{stock[name]} + row->of(warehouse));
    return true;
}

StockPrefetch PrefetchStock(core::CommandContext& ctx, std::span<const mox::String_T> sendNumbers,
                            int32_t warehouse) {
    StockPrefetch prefetch;
    prefetch.warehouse = warehouse;
    // A connection that cannot be used is reported by the checks themselves.
    if (!ctx.db.EnsureOpen())
        return prefetch;
    ReloadStockCaches(ctx);
    std::vector<mox::String_T> items;
    for (const mox::String_T& sendNumber : sendNumbers) {
        std::vector<mox::String_T> names;
        if (!ShippedItems(ctx, sendNumber, false, names))
            for (auto& name : names)
                if (!Contains(items, name))
                    items.push_back(std::move(name));
    }
    // A failed read leaves the checks to compute their own figures.
    if (LoadStockMap(ctx, warehouse, items, prefetch.stock))
        prefetch.items = std::move(items);
    else
        prefetch.stock.clear();
    return prefetch;
}

bool CheckRepertoryAble(core::CommandContext& ctx, const mox::String_T& sendNumber,
                        int32_t warehouse, const StockPrefetch* prefetch) {
    mox::String_T ignored;
    if (!core::ConnectionReady(ctx, ignored))
        return false;
    ReloadStockCaches(ctx);

    std::vector<mox::String_T> names;
    if (auto answer = ShippedItems(ctx, sendNumber, true, names))
        return *answer;
    const bool prefetched = prefetch && prefetch->warehouse == warehouse &&
                            std::all_of(names.begin(), names.end(), [&](const mox::String_T& name) {
                                return Contains(prefetch->items, name);
                            });
    StockMap computed;
    if (!prefetched)
        LoadStockMap(ctx, warehouse, names, computed);
    const StockMap& stock = prefetched ? prefetch->stock : computed;
    for (const auto& name : names) {
        auto it = stock.find(name);
        if (it == stock.end() || it->second <= 0) {
            mox::Log::message("item_name: %s 不足！ -- 补发", name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace stock
