// Server-side time of command 4 (base information) against a catalogue of
// 5,000 items, 1,000 set meals and 100 shippers: the five reloads, the copy
// into the reply and its encoding, as the service thread runs them (the tick
// wait before a command is not part of it).
//
//   refdata_base_information_bench       on SQLite
//   refdata_base_information_bench_pg    on PostgreSQL (under scripts/with-postgres)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RefTestDb.h"
#include "protocol/Codec.h"
#include "refdata/BaseInformation.h"

namespace {

constexpr int kItems = 5000;
constexpr int kSetMeals = 1000;
constexpr int kShippers = 100;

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

void BM_BaseInformation(benchmark::State& state) {
    reftest::RefTestDb t;
    if (!t.available()) {
        state.SkipWithError("database not available (PostgreSQL: run under scripts/with-postgres)");
        return;
    }
    t.sql(CatalogueSql());
    std::size_t bytes = 0;
    for (auto _ : state) {
        KV_BaseInformation_Reply reply;
        mox::String_T errorText = "0";
        refdata::HandleBaseInformation(t.ctx(), KV_BaseInformation_Request{}, reply, errorText);
        std::string encoded = wire::Encode(reply);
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
BENCHMARK(BM_BaseInformation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The session logs every statement; a benchmark wants only its table.
    mox::Log::setObserver({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
