// korvane-codec-bench: encodes and decodes an import of 10,000 orders (the
// largest request a client sends) and reports bytes per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "protocol/CommandMessages.h"

namespace {

constexpr int kOrders = 10000;

protocol::KV_ImportOrder_Request makeImport() {
    static const char* const kNames[] = {"张伟", "王秀英", "李娜", "刘洋", "陈静", "欧阳明华"};
    static const char* const kProvinces[] = {"江苏省", "浙江省", "上海市", "广东省"};
    static const char* const kCities[] = {"苏州市", "杭州市", "上海市", "深圳市"};
    static const char* const kCounties[] = {"工业园区", "西湖区", "浦东新区", "南山区"};
    protocol::KV_ImportOrder_Request r;
    r.user_id = 7;
    r.source = "haixin";
    for (int i = 0; i < kOrders; ++i) {
        const std::string n = std::to_string(i);
        r.product_codes.push_back("HX-" + std::to_string(100000 + i % 250) + "-白色");
        r.consignee_names.push_back(kNames[i % 6]);
        r.phones.push_back("13" + std::to_string(800000000 + i * 37));
        r.provinces.push_back(kProvinces[i % 4]);
        r.cities.push_back(kCities[i % 4]);
        r.counties.push_back(kCounties[i % 4]);
        r.unused_list.push_back("");
        r.addresses.push_back(std::string(kCities[i % 4]) + "星湖街" + n + "号 创意产业园 " +
                              std::to_string(i % 30 + 1) + "幢 " + std::to_string(i % 900 + 100) +
                              "室");
        r.order_ids.push_back("HX2017060500" + n);
        r.create_dates.push_back("2017-06-05 " + std::to_string(10 + i % 12) + ":" +
                                 std::to_string(10 + i % 50) + ":00");
        r.prices.push_back(std::to_string(59 + i % 300) + ".90");
        r.quantities.push_back(std::to_string(1 + i % 3));
    }
    return r;
}

const protocol::KV_ImportOrder_Request& import() {
    static const protocol::KV_ImportOrder_Request r = makeImport();
    return r;
}

void BM_EncodeImportOrder(benchmark::State& state) {
    const auto& r = import();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string encoded = Encode(r);
        bytes = encoded.size();
        // Makes the buffer count as used, or the compiler could drop the encoding as dead work.
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["message_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeImportOrder)->Unit(benchmark::kMillisecond);

void BM_DecodeImportOrder(benchmark::State& state) {
    const std::string encoded = Encode(import());
    for (auto _ : state) {
        auto decoded = std::make_unique<protocol::KV_ImportOrder_Request>();
        const bool ok = Decode(encoded, *decoded);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(decoded->order_ids.data());
        // Releasing the message is the handler's business, not decoding.
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded.size()));
    state.counters["message_bytes"] = static_cast<double>(encoded.size());
}
BENCHMARK(BM_DecodeImportOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
