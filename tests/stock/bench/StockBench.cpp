// Server-side time of the stock commands on a year of history, each beside
// the same figures computed one statement batch per item (and warehouse), on
// the same data in the same run:
//   500 "real" items in 200 set meals, 10^5 orders (most shipped), 10^5
//   additions and 10^5 consumption rows over a year, 10^4 returns, 10^4
//   Taobao orders (and 10^3 Taobao returns), one snapshot day.
//
//   stock_bench      on SQLite
//   stock_bench_pg   on PostgreSQL (under scripts/with-postgres)
//
// Medians of a few repetitions: --benchmark_report_aggregates_only=true.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "ReferenceBatch.h"
#include "StockTestDb.h"
#include "stock/PrintLocks.h"
#include "stock/StockCheck.h"
#include "stock/StockOverview.h"
#include "stock/StockSnapshot.h"
#include "stock/WarehouseStock.h"

namespace {

constexpr int kItems = 500;
constexpr int kSetMeals = 200;
constexpr int kOrders = 100000;
constexpr int kMovements = 100000;
constexpr int kReturns = 10000;
constexpr int kTaobaoOrders = 10000;
constexpr int kWaiting = 200;  // the waiting orders the locks are taken on

std::string Item(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "item-%03d", i % kItems);
    return name;
}

// A date-time of 2021: day of the year 0..364.
std::string DayOfYear(int day, int second) {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (day >= kMonthDays[month]) day -= kMonthDays[month++];
    char text[32];
    std::snprintf(text, sizeof text, "2021-%02d-%02d %02d:%02d:%02d", month + 1, day + 1,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    return text;
}

std::string HistorySql() {
    std::mt19937 rng(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto date = [&] { return "'" + DayOfYear(uniform(0, 364), uniform(0, 86399)) + "'"; };
    auto slot = [&] {
        return uniform(0, 3) == 0 ? std::string("NULL") : "'" + Item(uniform(0, kItems - 1)) + "'";
    };
    std::string sql = "BEGIN;";
    char line[600];
    for (int i = 0; i < kItems + 100; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, "
                      "price) VALUES ('%s', '商品%05d', '%s', %d);",
                      i < kItems ? Item(i).c_str() : ("virtual-" + std::to_string(i)).c_str(), i,
                      i < kItems ? "real" : "virtual", i % 50);
        sql += line;
    }
    for (int i = 0; i < kSetMeals; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, "
                      "item_2, item_3) VALUES ('meal-%03d', '套餐%03d', '%s', '%s', '%s');",
                      i, i, Item(i * 2).c_str(), Item(i * 2 + 1).c_str(), Item(i + 3).c_str());
        sql += line;
    }
    sql +=
        "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body) VALUES "
        "('fnk_wuliaobufa', '物料补发');";
    for (int w = 1; w <= 4; ++w)
        sql += "INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) VALUES (" +
               std::to_string(w) + ", '仓库" + std::to_string(w) + "');";
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-12-20 02:00:05', "
                      "'', 1000, 1000, 1000, 3000, '%s');",
                      Item(i).c_str());
        sql += line;
    }
    for (int i = 0; i < kMovements; ++i) {
        sql += "INSERT INTO backend_Fennick_StockAdd VALUES (" + date() + ", '" +
               Item(uniform(0, kItems - 1)) + "', " + std::to_string(uniform(1, 99)) + ".5, " +
               std::to_string(uniform(1, 20)) + ", 'x', " + std::to_string(uniform(1, 4)) + ");";
        sql += "INSERT INTO backend_Fennick_StockExpend VALUES (" + date() + ", '" +
               Item(uniform(0, kItems - 1)) + "', " + std::to_string(uniform(1, 5)) + ", '" +
               (uniform(0, 9) ? "领用" : "送修") + "', " + std::to_string(uniform(1, 4)) + ");";
    }
    static const char* kShippers[] = {"'jiajia'", "'haixin'", "'taobao'", "'sf'"};
    for (int i = 0; i < kOrders; ++i) {
        const bool waiting = i < kWaiting || uniform(0, 19) == 0;
        const std::string created = date();
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, "
                      "RealName, Phone, RepertoryID, item_name_1, item_name_2, item_name_3, "
                      "CreateDate, FinallyPrintTime) VALUES ('S%06d', 'meal-%03d', %d, %s, "
                      "'客户%d', '138%05d', %d, '%s', %s, %s, %s, %s);",
                      i, uniform(0, kSetMeals - 1), waiting ? 1 : 2, kShippers[uniform(0, 3)],
                      i % 1000, i % 1000, uniform(1, 3), Item(uniform(0, kItems - 1)).c_str(),
                      slot().c_str(), slot().c_str(), created.c_str(),
                      waiting ? "NULL" : date().c_str());
        sql += line;
    }
    for (int i = 0; i < kReturns; ++i)
        sql +=
            "INSERT INTO backend_Fennick_ReturnGoods (AddDate, SendNumber, item_name_1, "
            "item_name_2, item_name_3, RepertoryID) VALUES (" +
            date() + ", 'S" + std::to_string(i) + "', '" + Item(uniform(0, kItems - 1)) + "', " +
            slot() + ", " + slot() + ", " + std::to_string(uniform(1, 3)) + ");";
    for (int i = 0; i < kTaobaoOrders + kTaobaoOrders / 10; ++i) {
        const bool returned = i >= kTaobaoOrders;
        sql +=
            std::string("INSERT INTO ") +
            (returned ? "backend_Fennick_TaobaoReturnOrder" : "backend_Fennick_TaobaoOrder") +
            " (AddDate, OrderId, Amount, item_name_1, item_name_2, State, RepertoryID) VALUES (" +
            date() + ", 'T" + std::to_string(i) + "', " + std::to_string(uniform(1, 3)) + ", '" +
            Item(uniform(0, kItems - 1)) + "', " + slot() + ", " + (returned ? "50" : "2") + ", " +
            std::to_string(uniform(1, 3)) + ");";
    }
    return sql + "COMMIT;";
}

// The one database of the run, made on first use (on the benchmark thread).
stocktest::StockTestDb* History() {
    static std::unique_ptr<stocktest::StockTestDb> db;
    if (!db) {
        db = std::make_unique<stocktest::StockTestDb>();
        if (!db->available())
            return nullptr;
        db->sql(HistorySql());
        db->sql("ANALYZE");
        db->login(1, 3, 1);
    }
    return db->available() ? db.get() : nullptr;
}

#define HISTORY_OR_SKIP(t)                                                                 \
    stocktest::StockTestDb* t = History();                                                 \
    if (!t) {                                                                              \
        state.SkipWithError("database not available (PostgreSQL: scripts/with-postgres)"); \
        return;                                                                            \
    }

std::string Waiting(int k) {
    char s[16];
    std::snprintf(s, sizeof s, "S%06d", k % kWaiting);
    return s;
}

void BM_PrintLockCheck(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    int k = 0;
    for (auto _ : state) {
        mox::String_T errorText;
        KV_PrintLockCheck_Reply reply;
        stock::PrintLockCheck(t->ctx(), KV_PrintLockCheck_Request{1, "", Waiting(k++)}, reply,
                              errorText);
        // A lock already held is refused, even to its holder, so every
        // round starts with none: the loop comes back to the same numbers.
        t->users.ReleasePrintLock(1);
        if (!errorText.empty()) {
            state.SkipWithError(errorText.c_str());
            break;
        }
    }
}

// The availability check as one batch per "real" item of the catalogue.
void BM_PrintLockCheckPerItem(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) benchmark::DoNotOptimize(stockref::LoadStockMap(t->ctx(), 1));
}

void BM_BulkPrintLock100(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    std::vector<mox::String_T> sendNumbers;
    for (int k = 0; k < 100; ++k) sendNumbers.push_back(Waiting(k));
    for (auto _ : state) {
        mox::String_T errorText = "0";
        KV_BulkPrintLockCheck_Reply reply;
        stock::BulkPrintLockCheck(t->ctx(), KV_BulkPrintLockCheck_Request{1, sendNumbers}, reply,
                                  errorText);
        t->users.ReleasePrintLock(1);
        if (errorText != "0") {
            state.SkipWithError(errorText.c_str());
            break;
        }
    }
}

void BM_StockQuery(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) {
        mox::String_T errorText = "0";
        KV_StockQuery_Reply reply;
        stock::StockQuery(t->ctx(), KV_StockQuery_Request{1}, reply, errorText);
        if (reply.item_bodies.size() != kItems)
            state.SkipWithError("incomplete overview");
    }
}

void BM_StockQueryPerItem(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) benchmark::DoNotOptimize(stockref::StockQuery(t->ctx()));
}

void BM_ReadRepertoryQuery(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) {
        mox::String_T errorText = "0";
        KV_ReadRepertoryQuery_Reply reply;
        stock::ReadRepertoryQuery(t->ctx(), KV_ReadRepertoryQuery_Request{1}, reply, errorText);
        if (reply.item_bodies.size() != kItems)
            state.SkipWithError("incomplete listing");
    }
}

void BM_ReadRepertoryQueryPerItem(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) benchmark::DoNotOptimize(stockref::WarehouseFigures(t->ctx(), ""));
}

void BM_SaveRepertoryQuery(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state) {
        stock::SaveRepertoryQuery(t->ctx(),
                                  [] { return mox::LocalTime{2021, 12, 31, 2, 0, 0, 0}; });
        state.PauseTiming();
        if (t->count("SELECT COUNT(*) AS n FROM backend_Fennick_RepertorySave WHERE SaveTime >= "
                     "'2021-12-31 00:00:00'") != kItems)
            state.SkipWithError("incomplete snapshot");
        t->sql("DELETE FROM backend_Fennick_RepertorySave WHERE SaveTime >= '2021-12-31 00:00:00'");
        state.ResumeTiming();
    }
}

void BM_SaveRepertoryQueryPerItem(benchmark::State& state) {
    HISTORY_OR_SKIP(t);
    for (auto _ : state)
        benchmark::DoNotOptimize(stockref::WarehouseFigures(t->ctx(), "2021-12-31 00:00:00"));
}

#define FAST(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)
#define SLOW(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
FAST(BM_PrintLockCheck);
SLOW(BM_PrintLockCheckPerItem);
FAST(BM_BulkPrintLock100);
FAST(BM_StockQuery);
SLOW(BM_StockQueryPerItem);
FAST(BM_ReadRepertoryQuery);
SLOW(BM_ReadRepertoryQueryPerItem);
BENCHMARK(BM_SaveRepertoryQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
SLOW(BM_SaveRepertoryQueryPerItem);

}  // namespace

int main(int argc, char** argv) {
    // The session logs every statement; a benchmark wants only its table.
    mox::Log::setObserver({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
