#pragma once
// The arithmetic behind every stock figure: the snapshot cut-off, the stored
// snapshot rows and the movements (additions, consumption, shipped orders,
// returns, marketplace orders and returns) summed per item and warehouse.
//
// The movements of a whole catalogue come from one statement of grouped sums,
// one part per table and item slot, so a figure costs a few index range scans
// instead of one statement batch per item and warehouse. The figures equal
// those of the batch for one item:
//   Now = b - c - d + e + i - h
// with b the units added, c consumed (repairs included), d the orders shipped
// through jiajia or haixin (once per order, only for an item of a set meal),
// e the returns (once per slot naming the item), h the shipped and i the
// returned marketplace units (once per row).
//
// Thread contract: service thread only, like the handlers.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CommandContext.h"
#include "db/Dialect.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"

namespace stock {

// Item names compare as on SQL Server, the database the stored data was
// written for: trailing blanks do not count, so "cup " names the item "cup"
// (leading blanks do count). One rule for the check, the overview,
// the warehouse query and the snapshot: the key of a stored name.
std::string_view ItemKey(std::string_view stored);
// The item column as a statement compares it with a bound name: SQL Server
// ignores the trailing blanks itself (and keeps the plain column's index);
// the others compare RTRIM(column), which has an index of its own.
std::string ItemColumn(const db::Dialect& dialect, const std::string& column);

// Warehouses with a snapshot column.
inline constexpr int32_t kSnapshotWarehouses[] = {1, 2, 3};

// The text becomes the start of its day: the date part (before the first
// blank) with every single-digit field after "/" or "-" padded with "0", and
// " 00:00:00". "2017/5/3 2:00:05" becomes "2017/05/03 00:00:00".
void NormalizeDayStart(mox::String_T& dateTime);

// The form a date-time takes as a bound value: "YYYY-MM-DD HH:MM:SS" when the
// text reads as a date, the text itself otherwise.
mox::String_T BoundDateTime(const mox::String_T& text);

// Which movements one statement sums.
struct MovementScope {
    std::vector<int32_t> warehouses;   // the RepertoryIDs counted
    std::vector<mox::String_T> items;  // empty: every item
    mox::String_T from;                // inclusive lower bound; empty: none
    mox::String_T to;                  // exclusive upper bound; empty: none
    // Group by the stored name instead of its key: the rows of one key are
    // added up by the reader (GroupedRow.item is always the key). Cheaper
    // where the key is computed for every row of a whole history (RTRIM on
    // PostgreSQL, which cannot read the item index's order instead); the
    // fractional sums are grouped by the key all the same.
    bool groupByStoredName = false;
};

struct Movement {
    int64_t b = 0, c = 0, d = 0, e = 0, h = 0, i = 0;
};
using MovementKey = std::pair<mox::String_T, int32_t>;  // item name, warehouse
using Movements = std::map<MovementKey, Movement>;

// Sums the movements of the scope into out (absent pairs moved nothing).
bool ReadMovements(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                   const MovementScope& scope, Movements& out);

// Now of one item and warehouse, in 32-bit two's complement like the column
// it is read from; d counts only for an item that belongs to a set meal.
int32_t StockNow(const Movement& m, bool inSetMeal);
bool InSetMeal(core::CommandContext& ctx, const mox::String_T& itemName);

// Day start of the newest snapshot, or nothing when no snapshot was ever
// taken: then the figures run from the beginning of time without a baseline.
bool ReadSnapshotCutOff(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                        std::optional<mox::String_T>& cutOff);

struct SnapshotRow {
    mox::String_T itemName;  // its key (ItemKey)
    int32_t shangHai = 0;    // warehouse 2
    int32_t suZhou = 0;      // warehouse 1
    int32_t huZhou = 0;      // warehouse 3
    int32_t total = 0;
    int32_t of(int32_t warehouse) const;
};
// The snapshot rows saved on or after the cut-off, oldest first; none
// without a cut-off.
bool ReadSnapshotRows(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                      const std::optional<mox::String_T>& cutOff, std::vector<SnapshotRow>& rows);
// The first row of the item in read order, or null: the baseline of every
// figure when the snapshot ran twice on its day.
const SnapshotRow* FirstRowOf(const std::vector<SnapshotRow>& rows, const mox::String_T& itemName);

// Stock of one item in the warehouses with a snapshot column.
struct WarehouseFigures {
    mox::String_T itemName;
    int32_t suZhou = 0;    // warehouse 1
    int32_t shangHai = 0;  // warehouse 2
    int32_t huZhou = 0;    // warehouse 3
    int32_t total = 0;
};
// For every "real" item in name order: its movements in warehouses 1 to 3 in
// the scope's date range (the scope's warehouses and items are ignored), the
// total of the three, and then the first row of the item in baseline added
// column by column.
bool ReadWarehouseFigures(core::CommandContext& ctx, mox::String_T& errorText,
                          const char* tagFormat, const mox::String_T& from, const mox::String_T& to,
                          const std::vector<SnapshotRow>& baseline,
                          std::vector<WarehouseFigures>& figures);

// Names of the "real" items of the item cache, ascending.
std::vector<mox::String_T> RealItems(core::CommandContext& ctx);
bool IsRealItem(core::CommandContext& ctx, const mox::String_T& itemName);

// The caches every stock figure needs, reloaded in the order of the check.
void ReloadStockCaches(core::CommandContext& ctx);

// Grouped sums of one or more parts in one statement; each part yields rows
// (q, item, rep, n, n2). Shared by the figures above and by the overview.
//
// Each part is grouped by the warehouse first, then by the item: the item
// indexes (RTRIM of the column, warehouse, date) then serve the lookups of
// named items, and a whole catalogue over the days since a date is read
// through the date index rather than through a walk of the whole item index
// for its order. Without a warehouse the item index gives the grouping order
// of the whole history (the overview) and covers it.
struct GroupedPart {
    const char* code;             // the q of its rows
    const char* from;             // FROM clause
    const char* slotPrefix;       // item column, or its prefix when slots > 0
    int slots;                    // 0: one column; n: prefix 1 .. n
    bool oncePerRow;              // a row naming the item in two slots counts once
    const char* value;            // SUM(...) or COUNT(*)
    std::string condition;        // constant condition, or empty
    const char* dateColumn;       // nullptr: no date bounds
    const char* warehouseColumn;  // nullptr: no warehouse (rep is 0)
    // A second sum over the same rows, reported as its own row; nullptr: none.
    const char* secondCode;
    const char* secondValue;
    // The sum may have a fraction (a cost): its rows are never added up
    // again, so it is always grouped by the key.
    bool fractional = false;
};
struct GroupedRow {
    mox::String_T code;
    mox::String_T item;  // the key of the stored name (ItemKey)
    int32_t warehouse = 0;
    mox::String_T value;  // the sum as the database gave it; empty for NULL
};
bool ReadGrouped(core::CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
                 const std::vector<GroupedPart>& parts, const MovementScope& scope,
                 const std::function<void(const GroupedRow&)>& onRow);

}  // namespace stock
