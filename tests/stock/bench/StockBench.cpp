// Server-side time of the stock commands on a year of history, each beside
// the same figures computed one statement batch per item (and warehouse), on
// the same data in the same run, at two sizes (the argument "scale"):
//   500 "real" items in 200 set meals, 10^5 (scale 1) or 10^6 (scale 10)
//   orders (most shipped, 1 in 200 a reissue order), additions and
//   consumption rows over a year, a tenth as many returns and Taobao orders
//   (and a hundredth Taobao returns), one snapshot day.
//
//   stock_bench      on SQLite
//   stock_bench_pg   on PostgreSQL (under scripts/with-postgres)
//
// Benchmarks, not tests: ctest runs neither. One size only:
// --benchmark_filter='/scale:1$'.
// Medians of a few repetitions: --benchmark_report_aggregates_only=true.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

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
constexpr int kOrders = 100000;  // per unit of scale, as the movements
constexpr int kMovements = 100000;
constexpr int kReturns = 10000;
constexpr int kTaobaoOrders = 10000;
constexpr int kWaiting = 200;       // the waiting orders the locks are taken on
constexpr int kReissueEvery = 200;  // every 200th order is a reissue order

std::string Item(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "item-%03d", i % kItems);
    return name;
}

// The few expressions that the set-based history writes differently on the
// two databases.
struct HistoryDialect {
    bool postgres;
    std::string numbers(int n) const {
        const std::string last = std::to_string(n - 1);
        return postgres ? "INSERT INTO bench_n SELECT generate_series(0, " + last + ");"
                        : "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE "
                          "i < " +
                              last + ") INSERT INTO bench_n SELECT i FROM c;";
    }
    // A date-time of 2021 from a number of seconds.
    std::string date(const std::string& seconds) const {
        return postgres
                   ? "(TIMESTAMP '2021-01-01 00:00:00' + (" + seconds + ") * INTERVAL '1 second')"
                   : "datetime(1609459200 + (" + seconds + "), 'unixepoch')";
    }
    std::string pad(const std::string& number, int width) const {
        return postgres ? "lpad(CAST((" + number + ") AS TEXT), " + std::to_string(width) + ", '0')"
                        : "substr('" + std::string(width, '0') + "' || (" + number + "), -" +
                              std::to_string(width) + ")";
    }
};

// A pseudo-random number of row i in [0, n), one stream per seed: a
// multiplicative congruence modulo 2^31 - 1, the same on both databases.
std::string Uniform(int seed, int n) {
    static const long long kMultipliers[] = {48271,      69621,      16807,      39373,
                                             742938285,  950706376,  1226874159, 62089911,
                                             1343714438, 2049977163, 630360016,  397204094,
                                             1583458089, 784588716,  1914874438, 1171561159};
    return "(((i + 1) * " + std::to_string(kMultipliers[seed % 16]) + " + " +
           std::to_string(seed * 7919) + ") % 2147483647 % " + std::to_string(n) + ")";
}

std::string ItemOf(int seed) {
    return "(SELECT name FROM bench_items WHERE k = " + Uniform(seed, kItems) + ")";
}
// An item slot that is empty one time in four.
std::string SlotOf(int seed) {
    return "CASE WHEN " + Uniform(seed + 100, 4) + " = 0 THEN NULL ELSE " + ItemOf(seed) + " END";
}

// A year of history, scale times the base sizes, written by set-based
// statements (10^6 rows of each kind take a few seconds, not minutes):
// 500 "real" items in 200 set meals, one snapshot day (2021-12-20), the
// additions, consumption, orders (most shipped, 1 in 20 waiting; 1 in 200 a
// reissue order, a quarter of whose records no longer pair), returns and
// Taobao orders and returns spread evenly over 2021.
std::string HistorySql(const HistoryDialect& d, int scale) {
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
    sql += "CREATE TABLE bench_items (k INTEGER PRIMARY KEY, name VARCHAR(64));";
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_RepertorySave VALUES ('2021-12-20 02:00:05', "
                      "'', 1000, 1000, 1000, 3000, '%s');"
                      "INSERT INTO bench_items VALUES (%d, '%s');",
                      Item(i).c_str(), i, Item(i).c_str());
        sql += line;
    }
    sql += "CREATE TABLE bench_n (i BIGINT PRIMARY KEY);" + d.numbers(kOrders * scale);
    auto rows = [&](int n) { return " FROM bench_n WHERE i < " + std::to_string(n * scale) + ";"; };
    auto date = [&](int seed) { return d.date(Uniform(seed, 365 * 86400)); };
    auto warehouse = [&](int seed, int n) { return Uniform(seed, n) + " + 1"; };

    sql += "INSERT INTO backend_Fennick_StockAdd SELECT " + date(1) + ", " + ItemOf(2) + ", " +
           Uniform(3, 99) + " + 1.5, " + Uniform(4, 20) + " + 1, 'x', " + warehouse(5, 4) +
           rows(kMovements);
    sql += "INSERT INTO backend_Fennick_StockExpend SELECT " + date(6) + ", " + ItemOf(7) + ", " +
           Uniform(8, 5) + " + 1, CASE WHEN " + Uniform(9, 10) +
           " = 0 THEN '送修' ELSE '领用' END, " + warehouse(10, 4) + rows(kMovements);
    const std::string waiting =
        "(i < " + std::to_string(kWaiting) + " OR " + Uniform(11, 20) + " = 0)";
    const std::string reissue =
        "(i % " + std::to_string(kReissueEvery) + " = " + std::to_string(kReissueEvery - 1) + ")";
    sql +=
        "INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, RealName, "
        "Phone, RepertoryID, item_name_1, item_name_2, item_name_3, CreateDate, "
        "FinallyPrintTime) SELECT 'S' || " +
        d.pad("i", 6) + ", CASE WHEN " + reissue + " THEN 'fnk_wuliaobufa' ELSE 'meal-' || " +
        d.pad(Uniform(12, kSetMeals), 3) + " END, CASE WHEN " + waiting +
        " THEN 1 ELSE 2 END, CASE " + Uniform(13, 4) +
        " WHEN 0 THEN 'jiajia' WHEN 1 THEN 'haixin' WHEN 2 THEN 'taobao' ELSE 'sf' END, "
        "'客户' || (i % 1000), '138' || " +
        d.pad("i % 1000", 5) + ", " + warehouse(14, 3) + ", " + ItemOf(15) + ", " + SlotOf(16) +
        ", " + SlotOf(17) + ", " + date(18) + ", CASE WHEN " + waiting + " THEN NULL ELSE " +
        date(19) + " END" + rows(kOrders);
    sql +=
        "INSERT INTO backend_Fennick_Reissue SELECT CreateDate, '少件', SendNumber, CASE WHEN "
        "item_name_2 IS NULL THEN '改名' ELSE RealName END, Phone, shipper, item_name_1, "
        "item_name_2, item_name_3, SendNumber FROM backend_Fennick_Logistics WHERE Type = "
        "'fnk_wuliaobufa';";
    sql +=
        "INSERT INTO backend_Fennick_ReturnGoods (AddDate, SendNumber, item_name_1, item_name_2, "
        "item_name_3, RepertoryID) SELECT " +
        date(20) + ", 'S' || i, " + ItemOf(21) + ", " + SlotOf(22) + ", " + SlotOf(23) + ", " +
        warehouse(24, 3) + rows(kReturns);
    for (int returned = 0; returned < 2; ++returned)
        sql += std::string("INSERT INTO ") +
               (returned ? "backend_Fennick_TaobaoReturnOrder" : "backend_Fennick_TaobaoOrder") +
               " (AddDate, OrderId, Amount, item_name_1, item_name_2, State, RepertoryID) "
               "SELECT " +
               date(25 + returned) + ", 'T' || i, " + Uniform(27 + returned, 3) + " + 1, " +
               ItemOf(29 + returned) + ", " + SlotOf(31 + returned) + ", " +
               (returned ? "50" : "2") + ", " + warehouse(33 + returned, 3) +
               rows(returned ? kTaobaoOrders / 10 : kTaobaoOrders);
    return sql + "DROP TABLE bench_n; DROP TABLE bench_items; COMMIT;";
}

// The databases of the run, one per scale, made on first use (on the
// benchmark thread): the 10^6 history is built only when a case of it runs.
stocktest::StockTestDb* History(int scale) {
    static std::map<int, std::unique_ptr<stocktest::StockTestDb>> dbs;
    std::unique_ptr<stocktest::StockTestDb>& db = dbs[scale];
    if (!db) {
        db = std::make_unique<stocktest::StockTestDb>();
        if (!db->available())
            return nullptr;
        const auto started = std::chrono::steady_clock::now();
        db->sql(HistorySql(HistoryDialect{reftest::UsesPostgres()}, scale));
        db->sql("ANALYZE");
        db->login(1, 3, 1);
        std::fprintf(
            stderr, "history of scale %d built in %.1f s\n", scale,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    return db->available() ? db.get() : nullptr;
}

#define HISTORY_OR_SKIP(t)                                                                 \
    stocktest::StockTestDb* t = History(static_cast<int>(state.range(0)));                 \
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
        protocol::KV_PrintLockCheck_Reply reply;
        stock::PrintLockCheck(t->ctx(), protocol::KV_PrintLockCheck_Request{1, "", Waiting(k++)},
                              reply, errorText);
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
        protocol::KV_BulkPrintLockCheck_Reply reply;
        stock::BulkPrintLockCheck(t->ctx(), protocol::KV_BulkPrintLockCheck_Request{1, sendNumbers},
                                  reply, errorText);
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
        protocol::KV_StockQuery_Reply reply;
        stock::StockQuery(t->ctx(), {}, protocol::KV_StockQuery_Request{1}, reply, errorText);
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
        protocol::KV_ReadRepertoryQuery_Reply reply;
        stock::ReadRepertoryQuery(t->ctx(), protocol::KV_ReadRepertoryQuery_Request{1}, reply,
                                  errorText);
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

// Each case at scale 1 (10^5 orders and movements) and 10 (10^6); the
// per-item yardsticks run once at scale 10 (the overview's takes minutes).
#define FAST(fn)                        \
    BENCHMARK(fn)                       \
        ->ArgName("scale")              \
        ->Arg(1)                        \
        ->Arg(10)                       \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(1.0)                  \
        ->Repetitions(5)
#define SLOW(fn)                        \
    BENCHMARK(fn)                       \
        ->ArgName("scale")              \
        ->Arg(1)                        \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(3);               \
    BENCHMARK(fn)                       \
        ->ArgName("scale")              \
        ->Arg(10)                       \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(1)
FAST(BM_PrintLockCheck);
SLOW(BM_PrintLockCheckPerItem);
FAST(BM_BulkPrintLock100);
FAST(BM_StockQuery);
SLOW(BM_StockQueryPerItem);
FAST(BM_ReadRepertoryQuery);
SLOW(BM_ReadRepertoryQueryPerItem);
BENCHMARK(BM_SaveRepertoryQuery)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
SLOW(BM_SaveRepertoryQueryPerItem);

}  // namespace

int main(int argc, char** argv) {
    // --history=<scale> writes the history's statements for SQLite (or with
    // --history-pg=<scale> for PostgreSQL) instead, for looking at plans:
    //   sqlite3 h.db < schema/sqlite.sql; stock_bench --history=10 | sqlite3 h.db
    for (int k = 1; k < argc; ++k)
        for (const bool pg : {false, true}) {
            const std::string flag = pg ? "--history-pg=" : "--history=";
            if (std::string_view(argv[k]).substr(0, flag.size()) == flag) {
                std::printf(
                    "%s\nANALYZE;\n",
                    HistorySql(HistoryDialect{pg}, std::atoi(argv[k] + flag.size())).c_str());
                return 0;
            }
        }
    // The session logs every statement; a benchmark wants only its table
    // (the log goes to standard output: run with > /dev/null and
    // --benchmark_out).
    mox::Log::setObserver({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
