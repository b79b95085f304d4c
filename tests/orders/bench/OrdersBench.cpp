// Service-thread time of the order commands beside the bare SQL of the same
// statements, run through the driver's C API by this program with the same
// durability:
//   - command 33 importing 10,000 and 100,000 orders in one request into an
//     empty table; the bare SQL looks every order up, counts the day's send
//     numbers once and inserts in transactions of 1,000 rows, as the
//     handler does (the default ImportBatchRows);
//   - command 16 (the waiting list) and command 18 with a ten-day range over
//     100,000 orders.
//
//   orders_bench       on SQLite
//   orders_bench_pg    on PostgreSQL (under scripts/with-postgres)

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RefTestDb.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/Time.h"
#include "orders/OrderHandlers.h"
#include "orders/OrderImport.h"
#include "orders/OrderQueries.h"
#include "orders/SendNumber.h"
#include "protocol/Codec.h"

namespace {

// Times the import and two listings through their handlers and, as a twin of each, the same
// statements sent directly through Bare, so the difference within a pair is what the handler adds.
// The import pair shares ImportBatch and empties the table off the clock after each round, because
// leftover orders would be skipped as known. The listing pair shares SeedOrders and only reads, so
// its rounds can repeat on the same data. Database setup, seeding and statement preparation come
// before the timed loops.
constexpr int kImportBatchRows = 1000;
// SeedOrders puts 1,000 orders on each day, so this makes days 0 to 99. A change here also changes
// the expected row counts of the waiting list.
constexpr int kListedOrders = 100000;

// These rows form the chain an import follows: product code HX-1 maps to 杯子套装, which is the set
// meal M-SET, which consists of I-CUP and I-LID. The bare import writes the resolved values
// directly.
const char* kReferenceSql =
    "INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-CUP', '杯子');"
    "INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-LID', '杯盖');"
    "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('haixin', '海信', "
    "1);"
    "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, item_2) "
    "VALUES ('M-SET', '杯子套装', 'I-CUP', 'I-LID');"
    "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) "
    "VALUES ('HX-1', '杯子套装');";

// prefix followed by n, e.g. "HX1000007".
std::string Numbered(const char* prefix, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", prefix, n);
    return buffer;
}

protocol::KV_ImportOrder_Request ImportBatch(int orders) {
    protocol::KV_ImportOrder_Request r;
    r.user_id = 1;
    r.source = "haixin";
    for (int i = 0; i < orders; ++i) {
        r.product_codes.push_back("HX-1");
        r.consignee_names.push_back(Numbered("王五", i));
        r.phones.push_back(Numbered("139", 10000000 + i));
        r.provinces.push_back("江苏");
        r.cities.push_back("苏州");
        r.counties.push_back("吴中");
        r.unused_list.push_back("");
        r.addresses.push_back(Numbered("东吴路", i));
        r.order_ids.push_back(Numbered("HX", 1000000 + i));
        r.create_dates.push_back("2026-03-05 10:00:00");
        r.prices.push_back("59.90");
        r.quantities.push_back("1");
    }
    return r;
}

// The statements of the import, in the order the handler runs them.
const char* kExistsSql = "SELECT OrderId FROM backend_Fennick_Logistics WHERE OrderId = ?";
// This is a text comparison. 2026-03-05-000 is greater than its own prefix 2026-03-05 because it
// is longer, so all numbers of that day count, as would those of later days.
const char* kCountSql =
    "SELECT COUNT(*) AS count FROM backend_Fennick_Logistics WHERE SendNumber > ?";
// The 17 placeholders are filled by position, so the value list in BM_Import_BareSql has to keep
// this column order.
const char* kInsertSql =
    "INSERT INTO backend_Fennick_Logistics (Type, RealName, Phone, province, city, county, "
    "Address, shipper, OrderId, State, SendNumber, CreateDate, item_name_1, item_name_2, "
    "item_name_3, price, num) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// "?" placeholders as "$1", "$2", ... for libpq.
std::string PgPlaceholders(const char* sql) {
    std::string out;
    int n = 0;
    // Every question mark is replaced, even one inside a quoted literal, so the statements must
    // not contain such literals. For example "a >= ? AND a < ?" becomes "a >= $1 AND a < $2".
    for (const char* p = sql; *p; ++p) {
        if (*p == '?')
            out += Numbered("$", ++n);
        else
            out += *p;
    }
    return out;
}

// A plain client of the test database through the driver's C API.
class Bare {
public:
    explicit Bare(reftest::RefTestDb& t) {
        if (reftest::UsesPostgres()) {
            // An empty connection string makes libpq take its settings from the environment and
            // its defaults.
            pg_ = PQconnectdb("");
            // The statements name their tables without a schema, so the search path has to lead to
            // the one that belongs to this test database.
            const std::string path = "SET search_path TO " + t.schema;
            PQclear(PQexec(pg_, path.c_str()));
        } else {
            sqlite3_open((t.workDir + "/ref.db").c_str(), &lite_);
            // The test database has its own connection to the same file. A locked file is retried
            // for up to five seconds instead of failing at once.
            sqlite3_busy_timeout(lite_, 5000);
        }
    }
    ~Bare() {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // unfinalized ones. On PostgreSQL the list is empty.
        for (auto* s : statements_) sqlite3_finalize(s);
        if (lite_)
            sqlite3_close(lite_);
        if (pg_)
            PQfinish(pg_);
    }
    // Prepares sql once; returns its handle.
    int prepare(const char* sql) {
        // The handle is the position in texts_, which on SQLite is also the position in
        // statements_. On PostgreSQL it becomes the statement name: s0, s1 and so on.
        const int id = static_cast<int>(texts_.size());
        texts_.push_back(sql);
        if (pg_) {
            // No parameter types are given, so the server infers them from the columns. That is
            // why run can pass everything as text.
            PQclear(
                PQprepare(pg_, Numbered("s", id).c_str(), PgPlaceholders(sql).c_str(), 0, nullptr));
        } else {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(lite_, sql, -1, &s, nullptr);
            statements_.push_back(s);
        }
        return id;
    }
    // Runs statement id with text values; every cell of every row is read as
    // text. Returns the number of rows.
    int run(int id, const std::vector<std::string>& values, std::vector<std::string>* cells) {
        int rows = 0;
        if (pg_) {
            std::vector<const char*> v;
            // Only pointers are collected; the strings stay in values, which outlives the call.
            for (const auto& s : values) v.push_back(s.c_str());
            PGresult* r = PQexecPrepared(pg_, Numbered("s", id).c_str(), static_cast<int>(v.size()),
                                         v.data(), nullptr, nullptr, 0);
            // Zero for statements that return no rows, such as INSERT or COMMIT.
            rows = PQntuples(r);
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    if (cells)
                        cells->emplace_back(PQgetvalue(r, i, c));
            PQclear(r);
            return rows;
        }
        sqlite3_stmt* s = statements_[id];
        // SQLite numbers its parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it take a copy
        // of the text.
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // The column is converted to text even when the caller discards it, so that this
                // work is part of the measured time. A NULL comes back as a null pointer and is
                // stored as an empty string, which matches what PQgetvalue gives.
                const unsigned char* text = sqlite3_column_text(s, c);
                if (cells)
                    cells->emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        // A statement has to be reset before it can be bound and run again, and the reset also
        // ends its hold on the database. Clearing the bindings keeps old values out of the next
        // run.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rows;
    }

private:
    // Exactly one of the two connections is used, chosen in the constructor; a non-null pg_ is
    // what sends prepare and run down the PostgreSQL path.
    sqlite3* lite_ = nullptr;
    PGconn* pg_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
    std::vector<std::string> texts_;
};

// On false the benchmark is already marked as skipped, and the caller has to return before
// entering its timed loop.
bool Ready(reftest::RefTestDb& t, benchmark::State& state) {
    if (t.available())
        return true;
    state.SkipWithError("database not available (PostgreSQL: run under scripts/with-postgres)");
    return false;
}

void BM_Import(benchmark::State& state) {
    reftest::RefTestDb t;
    if (!Ready(t, state))
        return;
    t.sql(kReferenceSql);
    t.login(1, 3);
    const int orders = static_cast<int>(state.range(0));
    const protocol::KV_ImportOrder_Request batch = ImportBatch(orders);
    const orders::Handlers handlers({kImportBatchRows}, t.locks, nullptr);
    for (auto _ : state) {
        protocol::KV_ImportOrder_Reply reply;
        mox::String_T errorText = "0";
        handlers.ImportOrder(t.ctx(), batch, reply, errorText);
        if (reply.inserted != orders) {
            state.SkipWithError(("import failed: " + errorText).c_str());
            return;
        }
        state.PauseTiming();
        t.sql("DELETE FROM backend_Fennick_Logistics");
        state.ResumeTiming();
    }
}

void BM_Import_BareSql(benchmark::State& state) {
    reftest::RefTestDb t;
    if (!Ready(t, state))
        return;
    t.sql(kReferenceSql);
    const int orders = static_cast<int>(state.range(0));
    const protocol::KV_ImportOrder_Request r = ImportBatch(orders);
    Bare bare(t);
    const int exists = bare.prepare(kExistsSql);
    const int count = bare.prepare(kCountSql);
    const int insert = bare.prepare(kInsertSql);
    const int begin = bare.prepare(reftest::UsesPostgres() ? "BEGIN" : "BEGIN IMMEDIATE");
    const int commit = bare.prepare("COMMIT");
    const std::string prefix = orders::SendNumberPrefix(mox::Time::now().getLocalTime());
    for (auto _ : state) {
        std::vector<std::string> cells;
        bare.run(count, {prefix}, &cells);
        long long next = std::atoll(cells[0].c_str());
        int inTransaction = 0;
        for (int i = 0; i < orders; ++i) {
            cells.clear();
            if (bare.run(exists, {r.order_ids[i]}, &cells) != 0)
                continue;
            if (inTransaction == 0)
                bare.run(begin, {}, nullptr);
            bare.run(insert,
                     {"M-SET", r.consignee_names[i], r.phones[i], r.provinces[i], r.cities[i],
                      r.counties[i], r.addresses[i], "haixin", r.order_ids[i], "1",
                      prefix + "-" + orders::SequenceText(next++), r.create_dates[i], "I-CUP",
                      "I-LID", "", "5900", r.quantities[i]},
                     nullptr);
            if (++inTransaction == kImportBatchRows) {
                bare.run(commit, {}, nullptr);
                inTransaction = 0;
            }
        }
        if (inTransaction > 0)
            bare.run(commit, {}, nullptr);
        state.PauseTiming();
        t.sql("DELETE FROM backend_Fennick_Logistics");
        state.ResumeTiming();
    }
}

// 100,000 orders over 100 days: 2 % waiting, 2 % third party, 2 % dropped,
// the rest shipped.
void SeedOrders(reftest::RefTestDb& t) {
    t.sql(kReferenceSql);
    // One transaction around all inserts avoids a commit for each of the 100,000 rows.
    std::string sql = "BEGIN;";
    // One statement has to fit in here. snprintf cuts off a longer one without complaint, and the
    // joined SQL would then be broken.
    char line[600];
    for (int i = 0; i < kListedOrders; ++i) {
        // Of every 50 orders one is waiting, one third party and one dropped, which makes 2,000 of
        // each in total.
        const int state = i % 50 == 0 ? 1 : i % 50 == 1 ? 30 : i % 50 == 2 ? 40 : 2;
        // Months are given 28 days so that every date exists. Order 31,000 falls on day 31, which
        // becomes month 1 + 31 / 28 = 2 and day 1 + 31 % 28 = 4, so 2026-02-04.
        const int day = i / 1000;
        std::snprintf(line, sizeof line,
                      "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, "
                      "shipper, RealName, Phone, Address, province, city, county, item_name_1, "
                      "item_name_2, price, Num, CreateDate, UserAccount) VALUES "
                      "('2026-%02d-%02d-%03d', 'HX%07d', 'M-SET', %d, 'haixin', '王五', '139%08d', "
                      "'东吴路%d号', '江苏', '苏州', '吴中', 'I-CUP', 'I-LID', '5900', '1', "
                      "'2026-%02d-%02d %02d:%02d:00', 'acc');",
                      1 + day / 28, 1 + day % 28, i % 1000, i, state, i, i, 1 + day / 28,
                      1 + day % 28, (i / 60) % 24, i % 60);
        sql += line;
    }
    t.sql(sql + "COMMIT;");
}

// What a listing's reply costs the service thread: the handler and the
// encoding of its reply.
void Listing(benchmark::State& state, bool waiting) {
    reftest::RefTestDb t;
    if (!Ready(t, state))
        return;
    SeedOrders(t);
    protocol::KV_GoodsTable_Request r;
    if (!waiting) {
        r.date_from = "2026-02-01";
        r.date_to = "2026-02-10";
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        protocol::KV_GoodsTable_Reply reply;
        mox::String_T errorText = "0";
        (waiting ? orders::ReadWaitForSend : orders::ReadThirdSent)(t.ctx(), r, reply, errorText);
        std::string encoded = protocol::wire::Encode(reply);
        benchmark::DoNotOptimize(encoded);
        rows = reply.rows.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void ListingBare(benchmark::State& state, bool waiting) {
    reftest::RefTestDb t;
    if (!Ready(t, state))
        return;
    SeedOrders(t);
    Bare bare(t);
    // The command reloads these caches before its listing: the bare run reads
    // them too (16 also the set meals).
    std::vector<int> reloads = {
        bare.prepare("SELECT * FROM user_malls_itemlist_tab  order by item_type desc   "),
        bare.prepare("SELECT * FROM backend_Fennick_Shipper"),
        bare.prepare("SELECT * FROM backend_Fennick_TaobaoMappingTab")};
    if (waiting)
        reloads.push_back(bare.prepare("SELECT * FROM user_malls_tradelist_tab"));
    const int query = bare.prepare(
        waiting ? "SELECT * FROM backend_Fennick_Logistics WHERE State IN (0, 1) "
                  "ORDER BY State DESC, SendNumber DESC"
                : "SELECT * FROM backend_Fennick_Logistics WHERE State = 30 AND CreateDate >= ? "
                  "AND CreateDate < ? ORDER BY SendNumber DESC");
    // The upper bound is exclusive and lies one day after the requested 2026-02-10, so orders from
    // any time on that last day are included.
    const std::vector<std::string> values =
        waiting ? std::vector<std::string>{}
                : std::vector<std::string>{"2026-02-01 00:00:00", "2026-02-11 00:00:00"};
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<std::string> cells;
        // The cache queries run in every round and inside the timed part, as the handler's reloads
        // do. Their cells are thrown away before the listing is read.
        for (int reload : reloads) bare.run(reload, {}, &cells);
        cells.clear();
        rows = bare.run(query, values, &cells);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_WaitingList(benchmark::State& state) {
    Listing(state, true);
}
void BM_WaitingList_BareSql(benchmark::State& state) {
    ListingBare(state, true);
}
void BM_ThirdPartyRange(benchmark::State& state) {
    Listing(state, false);
}
void BM_ThirdPartyRange_BareSql(benchmark::State& state) {
    ListingBare(state, false);
}

// An import is long enough to time once, so each repetition makes a single pass. The five
// repetitions each enter the function anew with a new database and yield the mean and the spread.
BENCHMARK(BM_Import)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_Import_BareSql)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
// No iteration count is fixed for the listings, so the library chooses one. It may enter the
// function several times to find it, and each entry seeds the data again outside the timed loop.
BENCHMARK(BM_WaitingList)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_WaitingList_BareSql)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ThirdPartyRange)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ThirdPartyRange_BareSql)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // The session logs every statement; a benchmark wants only its table.
    mox::Log::setObserver({});
    // Has to run before the benchmarks, because it reads the library's own options, such as a
    // filter, from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
