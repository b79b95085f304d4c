// Command 33 against a real database.

#include <algorithm>
#include <atomic>
#include <thread>

#include "OrderTestDb.h"
#include "core/SerialLocks.h"
#include "db/Dialect.h"
#include "mox/Utility.h"
#include "orders/OrderImport.h"
#include "orders/OrderRows.h"
#include "orders/SendNumber.h"

namespace {

using ordertest::Rows;
using ordertest::Today;

// Runs the order import against a real database and checks the returned counts, the error text and
// the stored rows. A test describes its orders as Line values, Batch spreads them over the
// parallel lists of a request, and Run hands that to ImportOrder and returns the error text, "0"
// for success. The expectations cover numbering within a day, skipped and refused orders, field
// limits, prices, what stays stored after a failure, and several sessions importing at once.
struct Line {
    const char* code;
    std::string orderId;
    const char* price = "59";
    const char* created = "2026-03-05 10:00:00";
    std::string name = "王五";
};

// n copies of text.
std::string Repeat(const char* text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        // Batch sends user 1, so the tests need this login. RefusalsWriteNothing adds users with
        // other second arguments: 1 is accepted like 3, while 2 is refused.
        t.login(1, 3);
    }

    static protocol::KV_ImportOrder_Request Batch(const std::vector<Line>& lines,
                                                  const char* source = "haixin") {
        protocol::KV_ImportOrder_Request r;
        r.user_id = 1;
        r.source = source;
        for (const Line& l : lines) {
            r.product_codes.push_back(l.code);
            r.consignee_names.push_back(l.name);
            r.phones.push_back("13900000000");
            r.provinces.push_back("江苏");
            r.cities.push_back("苏州");
            r.counties.push_back("吴中");
            r.addresses.push_back("东吴路1号");
            r.order_ids.push_back(l.orderId);
            r.create_dates.push_back(l.created);
            r.prices.push_back(l.price);
            r.quantities.push_back("2");
        }
        return r;
    }
    mox::String_T Run(const protocol::KV_ImportOrder_Request& r,
                      protocol::KV_ImportOrder_Reply& reply) {
        mox::String_T errorText = "0";
        orders::Handlers({batchRows_}, t.locks, &t.texts).ImportOrder(t.ctx(), r, reply, errorText);
        return errorText;
    }
    static std::vector<int32_t> Counts(const protocol::KV_ImportOrder_Reply& r) {
        return {r.inserted, r.existing, r.unmapped};
    }

    ordertest::OrderTestDb t;
    std::size_t batchRows_ = 1000;  // the setting's default
};

TEST_F(Import, SendNumbersCountTheDaysRowsAndPricesAreInHundredths) {
    t.add({.sendNumber = "2020-01-01-005", .orderId = "OLD"});  // an earlier day does not count
    reftest::LogLines log;
    protocol::KV_ImportOrder_Reply reply;
    EXPECT_EQ("0", Run(Batch({{"HX-1", "A1", "59"},
                              {"HX-2", "A2", "12.99", "2026/3/5 9:05"},
                              {"HX-1", "A3", "abc"},
                              {"HX-1", "A4", "59.90"}}),
                       reply));
    EXPECT_EQ((std::vector<int32_t>{4, 0, 0}), Counts(reply));
    const std::string day = Today();
    EXPECT_EQ((Rows{{"2020-01-01-005", "OLD", "1", "M-SET", "5900", "1"},
                    {day + "-000", "A1", "1", "M-SET", "5900", "2"},
                    {day + "-001", "A2", "1", "M-TWO", "1200", "2"},
                    {day + "-002", "A3", "1", "M-SET", "0", "2"},
                    {day + "-003", "A4", "1", "M-SET", "5900", "2"}}),
              t.orders({"SendNumber", "OrderId", "State", "Type", "price", "Num"}));
    EXPECT_EQ((Rows{{"haixin", "I-CUP", "I-LID", "I-BAG", "王五", "13900000000", "江苏", "苏州",
                     "吴中", "东吴路1号", "2026-03-05 10:00:00"}}),
              t.select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = 'A1'",
                       {"shipper", "item_name_1", "item_name_2", "item_name_3", "RealName", "Phone",
                        "province", "city", "county", "Address", "CreateDate"}));
    EXPECT_EQ(
        (Rows{{"2026-03-05 09:05:00"}}),  // stored in the one canonical form
        t.select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = 'A2'", {"CreateDate"}));
    EXPECT_TRUE(log.contains("导入成功"));
    EXPECT_TRUE(log.contains("\tSELECT COUNT(*) AS count FROM backend_Fennick_Logistics"));
}

TEST_F(Import, TheThousandthOrderOfADayGetsFourDigits) {
    t.sql(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, State) "
        "SELECT '" +
        Today() + "-' || i, 'X' || i, 1 FROM n");
    protocol::KV_ImportOrder_Reply reply;
    EXPECT_EQ("0", Run(Batch({{"HX-1", "A1"}}), reply));
    EXPECT_EQ(
        (Rows{{Today() + "-1000"}}),
        t.select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = 'A1'", {"SendNumber"}));
}

TEST_F(Import, ExistingAndUnmappedOrdersAreCountedAndSkipped) {
    t.add({.sendNumber = "2026-03-01-000", .orderId = "DROPPED", .state = 40});
    protocol::KV_ImportOrder_Reply reply;
    EXPECT_EQ("0", Run(Batch({{"HX-1", "A1"},
                              {"NOPE", "A2"},       // no mapping: not even looked up
                              {"HX-1", "DROPPED"},  // stored in any state
                              {"HX-2", "A1"}}),     // the same order again
                       reply));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 1}), Counts(reply));
    EXPECT_EQ(2u, t.orders().size());

    // From another source an unmapped order is imported with an empty type.
    protocol::KV_ImportOrder_Reply other;
    EXPECT_EQ("0", Run(Batch({{"NOPE", "B1"}}, "erp"), other));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 0}), Counts(other));
    EXPECT_EQ((Rows{{"", "haixin", ""}}),
              t.select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = 'B1'",
                       {"Type", "shipper", "item_name_1"}));

    protocol::KV_ImportOrder_Reply empty;
    EXPECT_EQ("0", Run(Batch({}), empty));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), Counts(empty));
}

TEST_F(Import, RefusalsWriteNothing) {
    t.login(2, 2);
    t.login(3, 1);
    auto shortList = Batch({{"HX-1", "S1"}, {"HX-1", "S2"}});
    shortList.quantities.pop_back();
    auto unusedListShort = Batch({{"HX-1", "U1"}});  // the seventh list is never read
    auto badDate = Batch({{"HX-1", "D1"}, {"HX-1", "D2", "1", "2026-02-30"}});
    auto emptyId = Batch({{"HX-1", "E1"}, {"NOPE", ""}});  // even where it would be skipped
    auto blankId = Batch({{"HX-1", "E1"}, {"HX-1", "  "}});
    // Counted in characters: 100 of three bytes each fit RealName, 101 do not.
    auto longName = Batch({{"HX-1", "L1", "1", "2026-03-05", Repeat("王", 100)},
                           {"HX-1", "L2", "1", "2026-03-05", Repeat("王", 101)}});
    auto longId = Batch({{"HX-1", "L1"}, {"HX-1", Repeat("9", 65)}});
    auto longAddress = Batch({{"HX-1", "L1"}});
    longAddress.addresses[0] = Repeat("路", 401);
    struct Case {
        int32_t uid;
        protocol::KV_ImportOrder_Request request;
        std::string errorText;
        std::size_t rowsAfter;
    } cases[] = {
        {2, Batch({{"HX-1", "P1"}}), "1", 0},
        {42, Batch({{"HX-1", "P1"}}), "1", 0},
        {1, shortList, orders::kListsDiffer, 0},
        {1, badDate, "日期格式错误[2026-02-30]", 0},
        {1, emptyId, "导入数据中有空的订单号", 0},
        {1, blankId, "导入数据中有空的订单号", 0},
        {1, longName, "导入数据超长[RealName 最多 100 个字符][订单号 L2]", 0},
        {1, longId, "导入数据超长[OrderId 最多 64 个字符][订单号 " + Repeat("9", 64) + "]", 0},
        {1, longAddress, "导入数据超长[Address 最多 400 个字符][订单号 L1]", 0},
        {3, unusedListShort, "0", 1},
    };
    for (Case& c : cases) {
        c.request.user_id = c.uid;
        protocol::KV_ImportOrder_Reply reply;
        EXPECT_EQ(c.errorText, Run(c.request, reply)) << c.uid;
        EXPECT_EQ((std::vector<int32_t>{int32_t(c.rowsAfter), 0, 0}), Counts(reply));
        EXPECT_EQ(c.rowsAfter, t.orders().size()) << c.errorText;
    }
}

TEST_F(Import, AFailureKeepsTheOrdersOfTheTransactionsCommittedBeforeIt) {
    // The third insert is refused by the database.
    t.sql("CREATE UNIQUE INDEX ux_phone_test ON backend_Fennick_Logistics (Phone)");
    t.add({.sendNumber = "2020-01-01-000", .orderId = "OLD", .phone = "P3"});
    auto batch =
        Batch({{"HX-1", "A1"}, {"NOPE", "A2"}, {"HX-1", "A3"}, {"HX-1", "A4"}, {"HX-1", "A5"}});
    batch.phones = {"P1", "P2", "P2", "P3", "P5"};
    struct Case {
        std::size_t batchRows;
        std::vector<int32_t> counts;  // inserted, existing, unmapped
        Rows stored;
    } cases[] = {
        {1000, {0, 0, 0}, {{"OLD"}}},               // all in the one transaction
        {2, {2, 0, 1}, {{"OLD"}, {"A1"}, {"A3"}}},  // A1 and A3 committed
        {1, {2, 0, 1}, {{"OLD"}, {"A1"}, {"A3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batchRows);
        t.sql("DELETE FROM backend_Fennick_Logistics WHERE OrderId <> 'OLD'");
        batchRows_ = c.batchRows;
        reftest::LogLines log;
        protocol::KV_ImportOrder_Reply reply;
        const mox::String_T errorText = Run(batch, reply);
        EXPECT_NE("0", errorText);
        EXPECT_EQ(std::string::npos, std::string_view(errorText).find("INSERT INTO")) << errorText;
        EXPECT_EQ(c.counts, Counts(reply));
        EXPECT_LE(1, log.errorsStartingWith("\t [E_KV_IMPORT] "));
        EXPECT_EQ(c.stored, t.orders({"OrderId"}));
        EXPECT_FALSE(t.ctx().db.inTransaction());
    }

    // Sent again once the cause is gone: exactly the missing orders, under
    // the numbers that follow the stored ones.
    t.sql("DROP INDEX ux_phone_test");
    protocol::KV_ImportOrder_Reply again;
    EXPECT_EQ("0", Run(batch, again));
    EXPECT_EQ((std::vector<int32_t>{2, 2, 1}), Counts(again));
    const std::string day = Today();
    EXPECT_EQ((Rows{{"2020-01-01-000", "OLD"},
                    {day + "-000", "A1"},
                    {day + "-001", "A3"},
                    {day + "-002", "A4"},
                    {day + "-003", "A5"}}),
              t.orders({"SendNumber", "OrderId"}));
}

TEST_F(Import, TextsAtTheirLimitsAreStoredWhole) {
    const std::string id = Repeat("订", 64);
    auto batch = Batch({{"HX-1", id, "1", "2026-03-05", Repeat("王", 100)}});
    batch.addresses[0] = Repeat("路", 400);
    batch.phones[0] = Repeat("1", 64);
    batch.quantities[0] = Repeat("9", 32);
    protocol::KV_ImportOrder_Reply reply;
    EXPECT_EQ("0", Run(batch, reply));
    EXPECT_EQ((Rows{{id, Repeat("王", 100), Repeat("路", 400), Repeat("1", 64), Repeat("9", 32)}}),
              t.orders({"OrderId", "RealName", "Address", "Phone", "Num"}));
}

TEST_F(Import, PricesAreTheirLeadingIntegerDigitsInHundredths) {
    struct Case {
        const char* price;
        const char* stored;
    } cases[] = {
        {"59", "5900"},
        {"12.99", "1200"},
        {"0059.90", "5900"},
        {"0", "0"},
        {"abc", "0"},
        {"-5", "0"},
        {" 12", "0"},
        {"9223372036854775807", "922337203685477580700"},
        {"9223372036854775808", "0"},
        {"123456789012345678901234567890", "0"},
    };
    std::vector<Line> lines;
    for (const Case& c : cases) lines.push_back({"HX-1", std::string("P-") + c.price, c.price});
    reftest::LogLines log;
    protocol::KV_ImportOrder_Reply reply;
    ASSERT_EQ("0", Run(Batch(lines), reply));
    for (const Case& c : cases)
        EXPECT_EQ((Rows{{c.stored}}),
                  t.select(std::string("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = "
                                       "'P-") +
                               c.price + "'",
                           {"price"}))
            << c.price;
    // The price too long for 64 bits is told, with its order.
    EXPECT_TRUE(log.contains("订单号 P-9223372036854775808 的价格超出 64 位整数"));
    EXPECT_FALSE(log.contains("订单号 P-9223372036854775807 "));
}

TEST_F(Import, ProductCodesWithoutAMappingAreLogged) {
    reftest::LogLines log;
    protocol::KV_ImportOrder_Reply reply;
    EXPECT_EQ("0",
              Run(Batch({{"NOPE", "A1"}, {"HX-1", "A2"}, {"NOPE", "A3"}, {"GONE", "A4"}}), reply));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 3}), Counts(reply));
    EXPECT_TRUE(log.contains("产品编码没有海信映射：NOPE（2 单）"));
    EXPECT_TRUE(log.contains("产品编码没有海信映射：GONE（1 单）"));
    EXPECT_FALSE(log.contains("HX-1"));
}

TEST_F(Import, ImportsOnSeveralSessionsAtOnceNeverGiveASendNumberTwice) {
    // Each thread stands for a service lane: a session and caches of its
    // own, the server's one set of serial locks. Every batch also carries
    // the same ten shared orders, which must be stored once.
    constexpr int kLanes = 4;
    constexpr int kOwnOrders = 60;
    core::SerialLocks locks;
    std::vector<std::thread> lanes;
    std::vector<protocol::KV_ImportOrder_Reply> replies(kLanes);
    std::vector<std::string> errors(kLanes);
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes.emplace_back([&, lane] {
            db::Ostrel_QueryFromDB db(mox::currentThreadId(), {t.workDir + "/Ostrel.udl", 60000});
            core::ReferenceCaches refs;
            core::CommandContext ctx{db, t.users, refs, t.paths, reftest::kConnection};
            const orders::Handlers handlers({7}, locks, &t.texts);
            std::vector<Line> lines;
            for (int i = 0; i < kOwnOrders; ++i)
                lines.push_back({"HX-1", "L" + std::to_string(lane) + "-" + std::to_string(i)});
            for (int i = 0; i < 10; ++i) lines.push_back({"HX-1", "SHARED-" + std::to_string(i)});
            mox::String_T errorText = "0";
            handlers.ImportOrder(ctx, Batch(lines), replies[lane], errorText);
            errors[lane] = errorText;
        });
    }
    for (auto& lane : lanes) lane.join();
    int inserted = 0;
    int existing = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        EXPECT_EQ("0", errors[lane]) << lane;
        inserted += replies[lane].inserted;
        existing += replies[lane].existing;
    }
    constexpr int kStored = kLanes * kOwnOrders + 10;
    EXPECT_EQ(kStored, inserted);
    EXPECT_EQ((kLanes - 1) * 10, existing);
    // The day's numbers 000 up to kStored - 1, each once.
    const Rows numbers = t.select(
        "SELECT SendNumber FROM backend_Fennick_Logistics ORDER BY SendNumber", {"SendNumber"});
    ASSERT_EQ(std::size_t{kStored}, numbers.size());
    for (int n = 0; n < kStored; ++n)
        EXPECT_EQ(Today() + "-" + orders::SequenceText(n), numbers[n][0]);
}

// Beside another session that writes all the while (staff shipping), an
// import commits early and lets it go first instead of holding the write
// lock for its whole batch; alone it writes the batch in one transaction.
// Either way every order is stored once, under consecutive numbers.
TEST_F(Import, ABatchBesideOtherWritesCommitsEarlyAndStoresEveryOrder) {
    constexpr int kOrders = 3000;
    batchRows_ = kOrders;
    std::vector<Line> lines;
    lines.reserve(kOrders);
    for (int i = 0; i < kOrders; ++i) lines.push_back({"HX-1", "W" + std::to_string(i)});
    const auto batch = Batch(lines);
    t.sql("CREATE TABLE side_writes (n INTEGER)");
    const bool sqlite = t.ctx().db.dialect().flavor() == db::Flavor::SQLite;
    for (const bool besideWrites : {false, true}) {
        SCOPED_TRACE(besideWrites);
        t.sql("DELETE FROM backend_Fennick_Logistics");
        std::atomic<bool> importing{true};
        std::atomic<int> sideWrites{0};
        std::thread writer;
        if (besideWrites)
            writer = std::thread([&] {
                db::Ostrel_QueryFromDB other(mox::currentThreadId(),
                                             {t.workDir + "/Ostrel.udl", 60000});
                mox::String_T errorText;
                while (importing.load() || sideWrites.load() == 0)
                    if (other.Run(errorText, "\t [Side] %s", "INSERT INTO side_writes VALUES (1)",
                                  {}))
                        ++sideWrites;
            });
        while (besideWrites && sideWrites.load() == 0) std::this_thread::yield();
        reftest::LogLines log;
        protocol::KV_ImportOrder_Reply reply;
        EXPECT_EQ("0", Run(batch, reply));
        importing = false;
        if (writer.joinable())
            writer.join();
        int transactions = 0;
        for (const auto& [level, text] : log.lines)
            transactions += text.rfind("INSERT INTO backend_Fennick_Logistics", 0) == 0;
        if (besideWrites && sqlite)
            EXPECT_GT(transactions, 1);
        else
            EXPECT_EQ(transactions, 1);
        EXPECT_EQ((std::vector<int32_t>{kOrders, 0, 0}), Counts(reply));
        Rows expected;
        for (int n = 0; n < kOrders; ++n)
            expected.push_back({Today() + "-" + orders::SequenceText(n)});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, t.select("SELECT SendNumber FROM backend_Fennick_Logistics ORDER BY "
                                     "SendNumber",
                                     {"SendNumber"}));
    }
}

}  // namespace
