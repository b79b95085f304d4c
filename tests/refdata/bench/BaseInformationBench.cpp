// Server-side time of command 4 (base information) against a catalogue of
// 5,000 items, 1,000 set meals and 100 shippers: the five reloads, the copy
// into the reply and its encoding, as the service thread runs them (the tick
// wait before a command is not part of it). Beside it, in the same run, the
// yardstick: the same five statements through the driver's C API alone,
// prepared once, every cell of every row touched, nothing kept. The caches
// are kept while their rows stay the same; the AfterAChange run changes one
// item before every command, so they are built again each time.
//
//   refdata_base_information_bench       on SQLite
//   refdata_base_information_bench_pg    on PostgreSQL (under scripts/with-postgres)

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RefTestDb.h"
#include "protocol/Codec.h"
#include "refdata/BaseInformation.h"

namespace {

constexpr int kItems = 5000;
constexpr int kSetMeals = 1000;
constexpr int kShippers = 100;

// The statements command 4 runs, in its order.
const char* const kStatements[] = {
    "SELECT * FROM user_malls_itemlist_tab  order by item_type desc   ",
    "SELECT * FROM backend_Fennick_Shipper",
    "SELECT * FROM user_malls_tradelist_tab",
    "SELECT * FROM backend_Fennick_Repertory",
    "SELECT * FROM backend_Fennick_TaobaoMappingTab",
};

std::string CatalogueSql() {
    std::string sql = "BEGIN;";
    char line[400];
    for (int i = 0; i < kShippers; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) "
                      "VALUES ('shipper-%03d', '快递公司%03d', 1);",
                      i, i);
        sql += line;
    }
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, "
                      "shipper, shipper_body, price, sku) VALUES ('item-%05d', '商品名称%05d', "
                      "'%s', 'shipper-%03d', '快递公司%03d', %d, 'SKU%05d');",
                      i, i, i % 3 ? "real" : "virtual", i % kShippers, i % kShippers, i, i);
        sql += line;
    }
    for (int i = 0; i < kSetMeals; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, trade_type, "
                      "Valid, item_1, item_2, item_3, price, item_1_num, item_2_num, item_3_num, "
                      "sku) VALUES ('meal-%04d', '套餐%04d', 'normal', 1, 'item-%05d', "
                      "'item-%05d', NULL, '99', '1', '2', NULL, 'M%04d');",
                      i, i, i, i + 1, i);
        sql += line;
    }
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) "
                      "VALUES (%d, '仓库%d');",
                      i, i);
        sql += line;
    }
    return sql + "COMMIT;";
}

// changeFirst: one item's price changes before every command, so the caches
// are built again each time instead of kept.
void RunBaseInformation(benchmark::State& state, bool changeFirst) {
    reftest::RefTestDb t;
    if (!t.available()) {
        state.SkipWithError("database not available (PostgreSQL: run under scripts/with-postgres)");
        return;
    }
    t.sql(CatalogueSql());
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (changeFirst) {
            state.PauseTiming();
            t.sql(
                "UPDATE user_malls_itemlist_tab SET price = price + 1 WHERE item_name = "
                "'item-00000'");
            state.ResumeTiming();
        }
        protocol::KV_BaseInformation_Reply reply;
        mox::String_T errorText = "0";
        refdata::HandleBaseInformation(t.ctx(), protocol::KV_BaseInformation_Request{}, reply,
                                       errorText);
        std::string encoded = protocol::wire::Encode(reply);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
        if (reply.items.size() != kItems || reply.set_meals.size() != kSetMeals ||
            reply.shippers.size() != kShippers) {
            state.SkipWithError("the catalogue did not load completely");
            return;
        }
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

void BM_BaseInformation(benchmark::State& state) {
    RunBaseInformation(state, false);
}
BENCHMARK(BM_BaseInformation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BaseInformationAfterAChange(benchmark::State& state) {
    RunBaseInformation(state, true);
}
BENCHMARK(BM_BaseInformationAfterAChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVANE_BENCH_PG
std::size_t BareRound(PGconn* conn) {
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < std::size(kStatements); ++s) {
        std::string name = "bare" + std::to_string(s);
        PGresult* r = PQexecPrepared(conn, name.c_str(), 0, nullptr, nullptr, nullptr, 0);
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                if (!PQgetisnull(r, row, c))
                    bytes += PQgetlength(r, row, c) + (PQgetvalue(r, row, c)[0] != 0);
        PQclear(r);
    }
    return bytes;
}

void BM_BareSql(benchmark::State& state) {
    reftest::RefTestDb t;
    if (!t.available()) {
        state.SkipWithError("database not available (PostgreSQL: run under scripts/with-postgres)");
        return;
    }
    t.sql(CatalogueSql());
    auto env = [](const char* name) {
        return std::string(std::getenv(name) ? std::getenv(name) : "");
    };
    std::string conninfo = "host=" + env("PGHOST") + " port=" + env("PGPORT") +
                           " dbname=" + env("PGDATABASE") + " user=" + env("PGUSER") +
                           " options='-csearch_path=" + t.schema + "'";
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    for (std::size_t s = 0; s < std::size(kStatements); ++s)
        PQclear(PQprepare(conn, ("bare" + std::to_string(s)).c_str(), kStatements[s], 0, nullptr));
    for (auto _ : state) benchmark::DoNotOptimize(BareRound(conn));
    PQfinish(conn);
}
#else
std::size_t BareRound(const std::vector<sqlite3_stmt*>& statements) {
    std::size_t bytes = 0;
    for (sqlite3_stmt* stmt : statements) {
        int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                if (text)
                    bytes += sqlite3_column_bytes(stmt, c) + (text[0] != 0);
            }
        sqlite3_reset(stmt);
    }
    return bytes;
}

void BM_BareSql(benchmark::State& state) {
    reftest::RefTestDb t;
    t.sql(CatalogueSql());
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2((t.workDir + "/ref.db").c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        sqlite3_close_v2(handle);
        return;
    }
    std::vector<sqlite3_stmt*> statements;
    for (const char* sql : kStatements) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        statements.push_back(stmt);
    }
    for (auto _ : state) benchmark::DoNotOptimize(BareRound(statements));
    for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    sqlite3_close_v2(handle);
}
#endif
BENCHMARK(BM_BareSql)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The session logs every statement; a benchmark wants only its table.
    mox::Log::setObserver({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
