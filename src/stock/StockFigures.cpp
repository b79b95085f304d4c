#include "stock/StockFigures.h"

#include <algorithm>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Time.h"
#include "stock/StockStatements.h"

namespace stock {

namespace {

constexpr std::size_t kMaxDatePart = 63;

bool IsFieldEnd(char c) {
    return c == '/' || c == '-' || c == ' ';
}

// Slot 0 stands for a part with a single item column, whose prefix is the whole name; "item_name_"
// with slot 2 gives "item_name_2".
std::string SlotColumn(const GroupedPart& part, int slot) {
    return slot == 0 ? std::string(part.slotPrefix) : part.slotPrefix + std::to_string(slot);
}

// Three values give "?, ?, ?". Zero would give an empty list and so an invalid IN (), which is why
// callers test for an empty list first.
std::string Placeholders(std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += k == 0 ? "?" : ", ?";
    return s;
}

// One SELECT of the union: the sums of one item column.
std::string PartSelect(const db::Dialect& dialect, const GroupedPart& part, int slot,
                       const MovementScope& scope, db::DbParams& params) {
    // Names that differ only in trailing blanks are one item: grouped and
    // compared as one.
    const std::string item = ItemColumn(dialect, SlotColumn(part, slot));
    const char* warehouse = part.warehouseColumn;
    std::vector<std::string> where;
    if (!part.condition.empty())
        where.push_back(part.condition);
    if (part.oncePerRow) {
        for (int earlier = 1; earlier < slot; ++earlier) {
            const std::string other = SlotColumn(part, earlier);
            where.push_back("(" + other + " IS NULL OR " + ItemColumn(dialect, other) + " <> " +
                            item + ")");
        }
    }
    if (warehouse && !scope.warehouses.empty()) {
        where.push_back(std::string(warehouse) + " IN (" + Placeholders(scope.warehouses.size()) +
                        ")");
        for (int32_t w : scope.warehouses) params.emplace_back(static_cast<long long>(w));
    }
    if (part.dateColumn && !scope.from.empty()) {
        where.push_back(std::string(part.dateColumn) + " >= ?");
        params.emplace_back(std::string(scope.from));
    }
    if (part.dateColumn && !scope.to.empty()) {
        where.push_back(std::string(part.dateColumn) + " < ?");
        params.emplace_back(std::string(scope.to));
    }
    if (!scope.items.empty()) {
        where.push_back(item + " IN (" + Placeholders(scope.items.size()) + ")");
        for (const auto& name : scope.items) params.emplace_back(std::string(name));
    }
    const std::string group =
        scope.groupByStoredName && !part.fractional ? SlotColumn(part, slot) : item;
    std::string sql = std::string("SELECT '") + part.code + "' AS q, " + group + " AS item, " +
                      (warehouse ? warehouse : "0") + " AS rep, " + part.value + " AS n, " +
                      (part.secondValue ? part.secondValue : "NULL") + " AS n2 FROM " + part.from;
    for (std::size_t k = 0; k < where.size(); ++k) sql += (k == 0 ? " WHERE " : " AND ") + where[k];
    sql += " GROUP BY ";
    if (warehouse)
        sql += std::string(warehouse) + ", ";
    return sql + group;
}

// The movement batch's parts, one per table, over every item slot. The
// shipped orders and the Taobao rows are read through the item indexes that
// hold only the rows of these states (partial indexes whose condition is
// written here word for word).

const std::vector<GroupedPart>& MovementParts() {
    static const std::vector<GroupedPart> parts = {
        {"b", "backend_Fennick_StockAdd", "item_name", 0, false, "SUM(Number)", "", "AddDate",
         "RepertoryID", nullptr, nullptr},
        {"c", "backend_Fennick_StockExpend", "item_name", 0, false, "SUM(ExpendNum)", "",
         "ExpendDate", "RepertoryID", nullptr, nullptr},
        {"d", "backend_Fennick_Logistics", "item_name_", 3, true, "COUNT(*)",
         statements::kShippedByUs, "FinallyPrintTime", "RepertoryID", nullptr, nullptr},
        {"e", "backend_Fennick_ReturnGoods", "item_name_", 3, false, "COUNT(*)", "", "AddDate",
         "RepertoryID", nullptr, nullptr},
        {"h", "backend_Fennick_TaobaoOrder", "item_name_", 5, true, "SUM(Amount)", "State = 2",
         "AddDate", "RepertoryID", nullptr, nullptr},
        {"i", "backend_Fennick_TaobaoReturnOrder", "item_name_", 5, true, "SUM(Amount)",
         "State = 50", "AddDate", "RepertoryID", nullptr, nullptr},
    };
    return parts;
}

}  // namespace

// Only blanks are cut, not tabs: "cup  " gives "cup", and a name of blanks alone gives an empty
// key. The result points into the argument's text, so it must be copied before that text goes
// away.
std::string_view ItemKey(std::string_view stored) {
    const std::size_t end = stored.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : stored.substr(0, end + 1);
}

std::string ItemColumn(const db::Dialect& dialect, const std::string& column) {
    return dialect.flavor() == db::Flavor::SqlServer ? column : "RTRIM(" + column + ")";
}

void NormalizeDayStart(mox::String_T& dateTime) {
    const std::string_view text(dateTime);
    // Without a blank, find returns npos; the minimum turns that into the limit, and substr stops
    // at the end of the text.
    std::string date(text.substr(0, std::min(text.find(' '), kMaxDatePart)));
    std::string out;
    for (std::size_t k = 0; k < date.size(); ++k) {
        out += date[k];
        // The end of the date part stands for the blank that followed it.
        const bool singleDigit =
            k + 2 >= date.size() ? k + 2 == date.size() : IsFieldEnd(date[k + 2]);
        if ((date[k] == '/' || date[k] == '-') && singleDigit)
            out += '0';
    }
    dateTime = out + " 00:00:00";
}

mox::String_T BoundDateTime(const mox::String_T& text) {
    return mox::canonicalDateTime(text).value_or(text);
}

bool ReadGrouped(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                 const std::vector<GroupedPart>& parts, const MovementScope& scope,
                 const std::function<void(const GroupedRow&)>& onRow) {
    std::string sql;
    db::DbParams params;
    for (const GroupedPart& part : parts) {
        for (int slot = part.slots == 0 ? 0 : 1; slot <= part.slots; ++slot) {
            if (!sql.empty())
                sql += " UNION ALL ";
            sql += PartSelect(ctx.db.dialect(), part, slot, scope, params);
        }
    }
    return core::Query(ctx, errorText, tagFormat, sql, params, [&](const db::DbRow& row) {
        GroupedRow r;
        mox::String_T stored;
        if (!row.getUntrimmed("item", stored))
            return;  // rows without the item name count for no item
        r.item = mox::String_T(ItemKey(stored));
        r.code = row.text("q");
        r.warehouse = row.integer("rep");
        r.value = row.text("n");
        onRow(r);
        for (const GroupedPart& part : parts)
            if (part.secondCode && r.code == part.code) {
                r.code = part.secondCode;
                r.value = row.text("n2");
                onRow(r);
                break;
            }
    });
}

bool ReadMovements(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                   const MovementScope& scope, Movements& out) {
    return ReadGrouped(ctx, errorText, tagFormat, MovementParts(), scope, [&](const GroupedRow& r) {
        Movement& m = out[{r.item, r.warehouse}];
        const long long n = mox::parseDecimal(r.value);
        switch (r.code.empty() ? ' ' : r.code[0]) {
            case 'b':
                m.b += n;
                break;
            case 'c':
                m.c += n;
                break;
            case 'd':
                m.d += n;
                break;
            case 'e':
                m.e += n;
                break;
            case 'h':
                m.h += n;
                break;
            case 'i':
                m.i += n;
                break;
            default:
                break;
        }
    });
}

// With b 100, c 10, d 30, e 2, i 1 and h 5, an item of a set meal has 100 - 10 - 30 + 2 + 1 - 5 =
// 58, and any other item 88. The sum is formed in 64 bits and narrowed only at the end.
int32_t StockNow(const Movement& m, bool inSetMeal) {
    const int64_t d = inSetMeal ? m.d : 0;
    return static_cast<int32_t>(m.b - m.c - d + m.e + m.i - m.h);
}

bool InSetMeal(core::CommandContext& ctx, const mox::String_T& itemName) {
    return !ctx.refs.GetTradesContainingItem(itemName).empty();
}

bool ReadSnapshotCutOff(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                        std::optional<mox::String_T>& cutOff) {
    cutOff.reset();
    return core::Query(ctx, errorText, tagFormat, statements::kSnapshotCutOff, {},
                       [&](const db::DbRow& row) {
                           mox::String_T saveTime;
                           if (cutOff || !row.get("SaveTime", saveTime))
                               return;
                           NormalizeDayStart(saveTime);
                           cutOff = BoundDateTime(saveTime);
                       });
}

// Warehouse numbers do not follow the field order: 1 is suZhou, although shangHai is declared
// first. An unknown number gives 0, that is, no baseline.
int32_t SnapshotRow::of(int32_t warehouse) const {
    switch (warehouse) {
        case 1:
            return suZhou;
        case 2:
            return shangHai;
        case 3:
            return huZhou;
        default:
            return 0;
    }
}

bool ReadSnapshotRows(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                      const std::optional<mox::String_T>& cutOff, std::vector<SnapshotRow>& rows) {
    rows.clear();
    if (!cutOff)
        return true;
    return core::Query(ctx, errorText, tagFormat, statements::kSnapshotRows, {std::string(*cutOff)},
                       [&](const db::DbRow& row) {
                           mox::String_T stored;
                           row.getUntrimmed("ItemName", stored);
                           rows.push_back(SnapshotRow{
                               mox::String_T(ItemKey(stored)), row.integer("RepertoryShangHai"),
                               row.integer("RepertorySuZhou"), row.integer("RepertoryHuZhou"),
                               row.integer("RepertoryTotal")});
                       });
}

// The pointer leads into rows and is valid only while that vector is left unchanged. Names must
// match exactly, so pass a name without trailing blanks.
const SnapshotRow* FirstRowOf(const std::vector<SnapshotRow>& rows, const mox::String_T& itemName) {
    for (const SnapshotRow& row : rows)
        if (row.itemName == itemName)
            return &row;
    return nullptr;
}

bool ReadWarehouseFigures(core::CommandContext& ctx, mox::String_T& errorText,
                          const char* tagFormat, const mox::String_T& from, const mox::String_T& to,
                          const std::vector<SnapshotRow>& baseline,
                          std::vector<WarehouseFigures>& figures) {
    const MovementScope scope{
        {std::begin(kSnapshotWarehouses), std::end(kSnapshotWarehouses)}, {}, from, to};
    Movements movements;
    if (!ReadMovements(ctx, errorText, tagFormat, scope, movements))
        return false;
    for (const mox::String_T& name : RealItems(ctx)) {
        const bool inSetMeal = InSetMeal(ctx, name);
        WarehouseFigures f{name, StockNow(movements[{name, 1}], inSetMeal),
                           StockNow(movements[{name, 2}], inSetMeal),
                           StockNow(movements[{name, 3}], inSetMeal), 0};
        f.total = static_cast<int32_t>(int64_t{f.suZhou} + f.shangHai + f.huZhou);
        if (const SnapshotRow* row = FirstRowOf(baseline, name)) {
            f.suZhou = static_cast<int32_t>(int64_t{f.suZhou} + row->suZhou);
            f.shangHai = static_cast<int32_t>(int64_t{f.shangHai} + row->shangHai);
            f.huZhou = static_cast<int32_t>(int64_t{f.huZhou} + row->huZhou);
            f.total = static_cast<int32_t>(int64_t{f.total} + row->total);
        }
        figures.push_back(std::move(f));
    }
    return true;
}

std::vector<mox::String_T> RealItems(core::CommandContext& ctx) {
    std::vector<mox::String_T> names;
    for (const auto& [name, info] : ctx.refs.items())
        if (info.item_type == "real")
            names.push_back(name);
    return names;
}

bool IsRealItem(core::CommandContext& ctx, const mox::String_T& itemName) {
    auto it = ctx.refs.items().find(itemName);
    return it != ctx.refs.items().end() && it->second.item_type == "real";
}

void ReloadStockCaches(core::CommandContext& ctx) {
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadRepertoryTable(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
}

}  // namespace stock
