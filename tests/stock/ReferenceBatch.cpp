#include "ReferenceBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "db/Dialect.h"

namespace stockref {

namespace {

constexpr const char* kTag = "\t [reference] %s";
// Names compare as on SQL Server: trailing blanks do not count.
constexpr const char* kItemIs = "RTRIM(item_name) = ?";

// The WHERE tail of one subquery and its values, in placeholder order.
struct Where {
    std::string sql;
    db::DbParams params;
    Where& add(const std::string& condition) {
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
        return *this;
    }
    Where& add(const std::string& condition, db::DbValue value) {
        add(condition);
        params.push_back(std::move(value));
        return *this;
    }
    Where& anySlot(const char* prefix, int slots, const mox::String_T& item) {
        std::string any;
        for (int k = 1; k <= slots; ++k) {
            any += (k == 1 ? "(RTRIM(" : " OR RTRIM(") + std::string(prefix) + std::to_string(k) +
                   ") = ?";
            params.push_back(std::string(item));
        }
        return add(any + ")");
    }
    Where& dates(const char* column, const mox::String_T& from, const mox::String_T& to) {
        if (!from.empty())
            add(std::string(column) + " >= ?", std::string(from));
        if (!to.empty())
            add(std::string(column) + " < ?", std::string(to));
        return *this;
    }
};

// "(SELECT <value> FROM <from><where>) AS <name>", appended to one batch.
struct Batch {
    std::string columns;
    db::DbParams params;
    void add(const char* name, const std::string& select, Where where) {
        columns +=
            (columns.empty() ? "" : ", ") + std::string("(") + select + where.sql + ") AS " + name;
        params.insert(params.end(), where.params.begin(), where.params.end());
    }
    void zero(const char* name) {
        columns += (columns.empty() ? "" : ", ") + std::string("0 AS ") + name;
    }
    // The one row of the batch.
    void run(core::CommandContext& ctx, const std::function<void(const db::DbRow&)>& onRow) {
        mox::String_T errorText;
        EXPECT_TRUE(core::Query(ctx, errorText, kTag, "SELECT " + columns, params, onRow))
            << errorText;
    }
};

long long Number(const db::DbRow& row, const char* column) {
    return mox::parseDecimal(row.text(column));
}

std::vector<mox::String_T> RealItems(core::CommandContext& ctx) {
    std::vector<mox::String_T> names;
    for (const auto& [name, info] : ctx.refs.items())
        if (info.item_type == "real")
            names.push_back(name);
    return names;
}

std::string InList(const std::vector<mox::String_T>& names, db::DbParams& params) {
    std::string list;
    for (const auto& n : names) {
        list += list.empty() ? "?" : ", ?";
        params.push_back(std::string(n));
    }
    return "(" + list + ")";
}

}  // namespace

int32_t MovementNow(core::CommandContext& ctx, const mox::String_T& x, int32_t w,
                    const mox::String_T& from, const mox::String_T& to) {
    const long long wh = w;
    Batch batch;
    batch.add(
        "b", "SELECT COALESCE(SUM(Number), 0) FROM backend_Fennick_StockAdd",
        Where{}.add(kItemIs, std::string(x)).add("RepertoryID = ?", wh).dates("AddDate", from, to));
    batch.add("c", "SELECT COALESCE(SUM(ExpendNum), 0) FROM backend_Fennick_StockExpend",
              Where{}
                  .add(kItemIs, std::string(x))
                  .add("RepertoryID = ?", wh)
                  .dates("ExpendDate", from, to));
    if (ctx.refs.GetTradesContainingItem(x).empty())
        batch.zero("d");
    else
        batch.add("d", "SELECT COUNT(*) FROM backend_Fennick_Logistics",
                  Where{}
                      .add("State = 2 AND shipper IN ('jiajia', 'haixin')")
                      .add("RepertoryID = ?", wh)
                      .anySlot("item_name_", 3, x)
                      .dates("FinallyPrintTime", from, to));
    for (const char* slot : {"e1", "e2", "e3"})
        batch.add(slot, "SELECT COUNT(*) FROM backend_Fennick_ReturnGoods",
                  Where{}
                      .add(std::string("RTRIM(item_name_") + slot[1] + ") = ?", std::string(x))
                      .add("RepertoryID = ?", wh)
                      .dates("AddDate", from, to));
    batch.add("h", "SELECT COALESCE(SUM(Amount), 0) FROM backend_Fennick_TaobaoOrder",
              Where{}
                  .add("State = 2")
                  .add("RepertoryID = ?", wh)
                  .anySlot("item_name_", 5, x)
                  .dates("AddDate", from, to));
    batch.add("i", "SELECT COALESCE(SUM(Amount), 0) FROM backend_Fennick_TaobaoReturnOrder",
              Where{}
                  .add("State = 50")
                  .add("RepertoryID = ?", wh)
                  .anySlot("item_name_", 5, x)
                  .dates("AddDate", from, to));
    long long now = 0;
    batch.run(ctx, [&](const db::DbRow& row) {
        now = Number(row, "b") - Number(row, "c") - Number(row, "d") + Number(row, "e1") +
              Number(row, "e2") + Number(row, "e3") + Number(row, "i") - Number(row, "h");
    });
    return static_cast<int32_t>(now);
}

stock::StockMap LoadStockMap(core::CommandContext& ctx, int32_t w) {
    stock::ReloadStockCaches(ctx);
    mox::String_T errorText;
    std::optional<mox::String_T> cutOff;
    std::vector<stock::SnapshotRow> snapshot;
    EXPECT_TRUE(stock::ReadSnapshotCutOff(ctx, errorText, kTag, cutOff));
    EXPECT_TRUE(stock::ReadSnapshotRows(ctx, errorText, kTag, cutOff, snapshot));
    stock::StockMap map;
    for (const auto& name : RealItems(ctx))
        map[name] = MovementNow(ctx, name, w, cutOff.value_or(""), "");
    // One snapshot row per item, the first of the day, as for the warehouse
    // query.
    if (w >= 1 && w <= 3)
        for (auto& [name, stock] : map)
            if (const stock::SnapshotRow* row = stock::FirstRowOf(snapshot, name))
                stock += row->of(w);
    return map;
}

protocol::KV_StockQuery_Reply StockQuery(core::CommandContext& ctx) {
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    const std::string sent = "State = 2 AND shipper IN ('jiajia', 'haixin')";
    const std::string pairs =
        "SELECT COUNT(*) FROM backend_Fennick_Reissue R JOIN backend_Fennick_Logistics L ON "
        "L.RealName = R.CusName AND L.Phone = R.Phone AND L.SendNumber = R.SendNumber";
    protocol::KV_StockQuery_Reply reply;
    for (const auto& x : RealItems(ctx)) {
        const protocol::ItemInfo& item = ctx.refs.items().find(x)->second;
        const std::vector<mox::String_T> t = ctx.refs.GetTradesContainingItem(x);
        const std::string name(x);
        Batch batch;
        batch.add("aaa", "SELECT SUM(Cost) FROM backend_Fennick_StockAdd",
                  Where{}.add(kItemIs, name));
        batch.add("bbb", "SELECT SUM(Number) FROM backend_Fennick_StockAdd",
                  Where{}.add(kItemIs, name));
        batch.add("ccc", "SELECT COALESCE(SUM(ExpendNum), 0) FROM backend_Fennick_StockExpend",
                  Where{}.add(kItemIs, name));
        batch.add(
            "sr", pairs,
            Where{}.add("L.State = 2 AND L.Type = 'fnk_wuliaobufa'").anySlot("R.item_name_", 3, x));
        batch.add(
            "wr", pairs,
            Where{}.add("L.State = 1 AND L.Type = 'fnk_wuliaobufa'").anySlot("R.item_name_", 3, x));
        for (const char* slot : {"e1", "e2", "e3"})
            batch.add(slot, "SELECT COUNT(*) FROM backend_Fennick_ReturnGoods",
                      Where{}.add(std::string("RTRIM(item_name_") + slot[1] + ") = ?", name));
        batch.add("h", "SELECT COALESCE(SUM(Amount), 0) FROM backend_Fennick_TaobaoOrder",
                  Where{}.add("State = 2").anySlot("item_name_", 5, x));
        batch.add("i", "SELECT COALESCE(SUM(Amount), 0) FROM backend_Fennick_TaobaoReturnOrder",
                  Where{}.add("State = 50").anySlot("item_name_", 5, x));
        if (t.empty()) {
            batch.zero("d1");
            batch.zero("f1");
            batch.zero("lastweek");
        } else {
            // A reissue order is counted through its reissue record when
            // one pairs with it, otherwise through its slots.
            batch.add("d1", "SELECT COUNT(*) FROM backend_Fennick_Logistics L",
                      Where{}
                          .add(sent)
                          .add("NOT (L.Type IS NOT NULL AND L.Type = 'fnk_wuliaobufa' AND "
                               "EXISTS (SELECT 1 FROM backend_Fennick_Reissue R WHERE "
                               "R.CusName = L.RealName AND R.Phone = L.Phone AND R.SendNumber = "
                               "L.SendNumber))")
                          .anySlot("item_name_", 3, x));
            Where f1;
            f1.add("State = 1 AND shipper IN ('jiajia', 'haixin')");
            f1.add("RTRIM(Type) IN " + InList(t, f1.params));
            batch.add("f1", "SELECT COUNT(*) FROM backend_Fennick_Logistics", f1);
            Where lw;
            lw.add(sent + " AND " + ctx.db.dialect().lastWeekCondition("CreateDate"));
            lw.add("RTRIM(Type) IN " + InList(t, lw.params));
            batch.add("lastweek", "SELECT COUNT(*) FROM backend_Fennick_Logistics", lw);
        }
        reply.item_bodies.push_back(item.item_body);
        reply.prices.push_back(item.price);
        batch.run(ctx, [&](const db::DbRow& row) {
            const mox::String_T a = row.text("aaa");
            const bool hasB = !row.text("bbb").empty();
            const long long d = Number(row, "d1") + Number(row, "sr");
            const long long e = Number(row, "e1") + Number(row, "e2") + Number(row, "e3");
            const long long h = Number(row, "h"), i = Number(row, "i");
            const long long b = Number(row, "bbb"), c = Number(row, "ccc");
            reply.total_costs.push_back(a.empty() ? 0.0f : std::strtof(a.c_str(), nullptr));
            reply.units_added.push_back(static_cast<int32_t>(b));
            reply.units_consumed.push_back(static_cast<int32_t>(c));
            reply.units_sent.push_back(static_cast<int32_t>(d + h));
            reply.orders_waiting.push_back(
                static_cast<int32_t>(Number(row, "f1") + Number(row, "wr")));
            reply.units_on_hand.push_back(hasB ? static_cast<int32_t>(b - c - d + e + i - h) : 0);
            reply.units_returned.push_back(static_cast<int32_t>(e + i));
            reply.orders_last_week.push_back(static_cast<int32_t>(Number(row, "lastweek")));
        });
    }
    return reply;
}

std::vector<stock::WarehouseFigures> WarehouseFigures(core::CommandContext& ctx,
                                                      const mox::String_T& to) {
    stock::ReloadStockCaches(ctx);
    mox::String_T errorText;
    std::optional<mox::String_T> cutOff;
    std::vector<stock::SnapshotRow> snapshot;
    EXPECT_TRUE(stock::ReadSnapshotCutOff(ctx, errorText, kTag, cutOff));
    EXPECT_TRUE(stock::ReadSnapshotRows(ctx, errorText, kTag, cutOff, snapshot));
    std::vector<stock::WarehouseFigures> figures;
    for (const auto& name : RealItems(ctx)) {
        stock::WarehouseFigures f{name, MovementNow(ctx, name, 1, cutOff.value_or(""), to),
                                  MovementNow(ctx, name, 2, cutOff.value_or(""), to),
                                  MovementNow(ctx, name, 3, cutOff.value_or(""), to), 0};
        f.total = f.suZhou + f.shangHai + f.huZhou;
        if (const stock::SnapshotRow* row = stock::FirstRowOf(snapshot, name)) {
            f.suZhou += row->suZhou;
            f.shangHai += row->shangHai;
            f.huZhou += row->huZhou;
            f.total += row->total;
        }
        figures.push_back(f);
    }
    return figures;
}

}  // namespace stockref
