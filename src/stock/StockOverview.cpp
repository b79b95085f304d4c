#include "stock/StockOverview.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "db/Dialect.h"
#include "mox/Log.h"
#include "stock/StockFigures.h"
#include "stock/StockStatements.h"

namespace stock {

namespace {

using statements::kOverviewTag;

constexpr float kNoShipmentsRatio = 9999.0f;

// q of each part: a, b cost and units added (one pass); c consumed; d orders
// sent by item slot (the paired reissue orders among them are taken off
// again, below); f orders waiting by set meal; e returns by slot; h, i
// marketplace units; l last week's orders by set meal.
std::vector<GroupedPart> OverviewParts(const db::Dialect& dialect) {
    const std::string sent = statements::kShippedByUs;
    return {
        {"a", "backend_Fennick_StockAdd", "item_name", 0, false, "SUM(Cost)", "", nullptr, nullptr,
         "b", "SUM(Number)", true},
        {"c", "backend_Fennick_StockExpend", "item_name", 0, false, "SUM(ExpendNum)", "", nullptr,
         nullptr, nullptr, nullptr},
        {"d", "backend_Fennick_Logistics", "item_name_", 3, true, "COUNT(*)", sent, nullptr,
         nullptr, nullptr, nullptr},
        {"f", "backend_Fennick_Logistics", "Type", 0, false, "COUNT(*)", statements::kWaitingByUs,
         nullptr, nullptr, nullptr, nullptr},
        {"e", "backend_Fennick_ReturnGoods", "item_name_", 3, false, "COUNT(*)", "", nullptr,
         nullptr, nullptr, nullptr},
        {"h", "backend_Fennick_TaobaoOrder", "item_name_", 5, true, "SUM(Amount)", "State = 2",
         nullptr, nullptr, nullptr, nullptr},
        {"i", "backend_Fennick_TaobaoReturnOrder", "item_name_", 5, true, "SUM(Amount)",
         "State = 50", nullptr, nullptr, nullptr, nullptr},
        {"l", "backend_Fennick_Logistics", "Type", 0, false, "COUNT(*)",
         sent + " AND " + dialect.lastWeekCondition("CreateDate"), nullptr, nullptr, nullptr,
         nullptr},
    };
}

// The grouped sums by q and then by item or set-meal name, as the database
// rendered them.
class Sums {
public:
    void add(const GroupedRow& r) {
        mox::String_T& sum = sums_[r.code][r.item];
        // Slots of one column arrive as separate rows of the union.
        sum = sum.empty() ? r.value
                          : mox::String_T(std::to_string(mox::parseDecimal(sum) +
                                                         mox::parseDecimal(r.value)));
    }
    // The sum, or "" when no row counted (a NULL of the batch).
    mox::String_T text(const char* code, const mox::String_T& key) const {
        auto byCode = sums_.find(code);
        if (byCode == sums_.end())
            return {};
        auto it = byCode->second.find(key);
        return it == byCode->second.end() ? mox::String_T() : it->second;
    }
    long long number(const char* code, const mox::String_T& key) const {
        return mox::parseDecimal(text(code, key));
    }
    long long overSetMeals(const char* code, const std::vector<mox::String_T>& tradeNames) const {
        long long n = 0;
        for (const auto& name : tradeNames) n += number(code, name);
        return n;
    }

private:
    std::map<std::string, std::map<mox::String_T, mox::String_T, std::less<>>, std::less<>> sums_;
};

// The item keys of three slots, each once (a row naming an item in two slots
// counts once, as in the grouped parts).
std::vector<mox::String_T> DistinctSlots(const db::DbRow& row, const char* const (&columns)[3]) {
    std::vector<mox::String_T> keys;
    for (const char* column : columns) {
        mox::String_T stored;
        if (!row.getUntrimmed(column, stored))
            continue;
        mox::String_T key(ItemKey(stored));
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(std::move(key));
    }
    return keys;
}

// s and w: the reissues by the items of their record, of a sent (state 2)
// and of a waiting (state 1) order. A shipped reissue order counts once:
// through its reissue record when one pairs with it, otherwise through its
// item slots like any order (a record that no longer pairs, its name or
// phone changed since). So p, the paired reissue orders sent through jiajia
// or haixin by their own slots (each order once), is taken off d.
bool ReadReissues(core::CommandContext& ctx, mox::String_T& errorText, Sums& sums) {
    static const char* const kOrderSlots[3] = {"l1", "l2", "l3"};
    static const char* const kRecordSlots[3] = {"r1", "r2", "r3"};
    std::set<long long> pairedOrders;
    return core::Query(ctx, errorText, statements::kReissuePairs, {}, [&](const db::DbRow& row) {
        const bool shipped = row.integer("state") == core::kShipped;
        for (const auto& key : DistinctSlots(row, kRecordSlots))
            sums.add(GroupedRow{shipped ? "s" : "w", key, 0, "1"});
        if (shipped && row.integer("byUs") == 1 &&
            pairedOrders.insert(mox::parseDecimal(row.text("id"))).second)
            for (const auto& key : DistinctSlots(row, kOrderSlots))
                sums.add(GroupedRow{"p", key, 0, "1"});
    });
}

std::vector<mox::String_T> DistinctSetMeals(core::CommandContext& ctx, const mox::String_T& item) {
    std::vector<mox::String_T> names = ctx.refs.GetTradesContainingItem(item);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

int32_t Int32(long long v) {
    return static_cast<int32_t>(v);  // two's complement, as the 32-bit lists carry it
}

// The correction of an item; names compare without case, like every key of
// the settings file, and the first entry wins.
const int32_t* CorrectionOf(const StockCorrections& corrections, const mox::String_T& item) {
    for (const auto& [name, correction] : corrections)
        if (name.size() == item.size() &&
            std::equal(name.begin(), name.end(), item.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &correction;
    return nullptr;
}

void LogColumn(const char* label, long long value) {
    mox::Log::message("%s ： %lld", label, value);
}

// One line of the overview, as the batch of the item computes it.
void AppendItem(core::CommandContext& ctx, const StockCorrections& corrections,
                const protocol::ItemInfo& item, const Sums& sums,
                protocol::KV_StockQuery_Reply& reply) {
    const mox::String_T& x = item.item_name;
    const std::vector<mox::String_T> setMeals = DistinctSetMeals(ctx, x);
    const bool inSetMeal = !setMeals.empty();

    const mox::String_T aText = sums.text("a", x);
    const mox::String_T bText = sums.text("b", x);
    const long long b = mox::parseDecimal(bText);
    const long long c = sums.number("c", x);
    const long long d =
        (inSetMeal ? sums.number("d", x) - sums.number("p", x) : 0) + sums.number("s", x);
    const long long f = (inSetMeal ? sums.overSetMeals("f", setMeals) : 0) + sums.number("w", x);
    const long long e = sums.number("e", x);
    const long long h = sums.number("h", x);
    const long long i = sums.number("i", x);
    const long long lastWeek = inSetMeal ? sums.overSetMeals("l", setMeals) : 0;
    const bool hasAdditions = !bText.empty();
    const long long now = b - c - d + e + i - h;

    reply.item_bodies.push_back(item.item_body);
    reply.prices.push_back(item.price);
    reply.total_costs.push_back(aText.empty() ? 0.0f : std::strtof(aText.c_str(), nullptr));
    reply.units_added.push_back(Int32(b));
    reply.units_consumed.push_back(Int32(c));
    reply.units_sent.push_back(Int32(d + h));
    reply.orders_waiting.push_back(Int32(f));
    reply.units_on_hand.push_back(hasAdditions ? Int32(now) : 0);
    reply.units_returned.push_back(Int32(e + i));
    reply.orders_last_week.push_back(Int32(lastWeek));

    if (!aText.empty())
        mox::Log::message("a ： %s", aText.c_str());
    if (hasAdditions)
        LogColumn("b", b);
    LogColumn("c", c);
    LogColumn("d", d + h);
    LogColumn("f", f);
    if (hasAdditions)
        LogColumn("Now", now);
    LogColumn("e", e + i);
    LogColumn("lastweek", lastWeek);

    if (const int32_t* correction = CorrectionOf(corrections, x)) {
        reply.units_added.back() = Int32(int64_t{reply.units_added.back()} + *correction);
        reply.units_on_hand.back() = Int32(int64_t{reply.units_on_hand.back()} + *correction);
    }
    const int32_t onHand = reply.units_on_hand.back();
    reply.stock_values.push_back(item.price == -1 ? 0 : Int32(int64_t{item.price} * onHand));
    const int32_t shipped = reply.orders_last_week.back();
    // The whole quotient, truncated toward zero before it becomes a float:
    // the figure the client has always been sent.
    const int64_t quotient = shipped == 0 ? 0 : int64_t{reply.units_added.back()} / shipped;
    reply.ratios.push_back(shipped == 0 ? kNoShipmentsRatio : static_cast<float>(quotient));
}

}  // namespace

void StockQuery(core::CommandContext& ctx, const StockCorrections& corrections,
                const protocol::KV_StockQuery_Request& request,
                protocol::KV_StockQuery_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText) ||
        !core::Permitted(ctx, request.user_id, core::AuthorityRule::AtLeast3, errorText))
        return;
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);

    Sums sums;
    // SQLite reads each whole history through the item index in its order
    // (no sort); PostgreSQL hashes every row instead, and hashing the stored
    // name spares it computing the key of each.
    MovementScope wholeHistory;
    wholeHistory.groupByStoredName = ctx.db.dialect().flavor() == db::Flavor::PostgreSQL;
    if (!ReadGrouped(ctx, errorText, kOverviewTag, OverviewParts(ctx.db.dialect()), wholeHistory,
                     [&](const GroupedRow& r) { sums.add(r); }) ||
        !ReadReissues(ctx, errorText, sums))
        return;
    for (const auto& [name, item] : ctx.refs.items())
        if (item.item_type == "real")
            AppendItem(ctx, corrections, item, sums, reply);
}

}  // namespace stock
