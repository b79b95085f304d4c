// The grouped statements of the server against the per-item batches, on
// random histories: several warehouses and snapshot days, two snapshots on
// one day, orders in every state and through every kind of shipper, reissues
// with and without their record (and with a record that no longer pairs),
// returns and marketplace orders naming an item in several slots, item names
// stored with blanks after or before them.

#include <random>
#include <sstream>

#include "ReferenceBatch.h"
#include "StockTestDb.h"
#include "core/ReferenceCaches.h"
#include "mox/Time.h"
#include "stock/StockOverview.h"
#include "stock/StockSnapshot.h"
#include "stock/WarehouseStock.h"

namespace {

using stocktest::StockTestDb;

// Writes one SQL script whose rows are drawn from a generator started with the seed, so a failing
// seed can be run again. Names, dates and states come from small ranges on purpose: matches,
// duplicates and near misses then occur often.
class RandomHistory {
public:
    RandomHistory(unsigned seed, std::string lastWeek)
        : rng_(seed), lastWeek_(std::move(lastWeek)) {}

    // Call it once per object, because the text collects in out_. Everything runs as one
    // transaction. The order of the draws matters: an extra draw anywhere changes all the rows
    // after it.
    std::string script() {
        out_ << "BEGIN;\n";
        // I0 to I8 are "real", I9 is "virtual", and I10 and I11 have the type "real" with a blank
        // after it.
        for (int k = 0; k < 12; ++k) {
            const char* type = k < 9 ? "real" : (k == 9 ? "virtual" : "real ");
            out_ << "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, price) "
                 << "VALUES ('I" << k << "', 'Body " << k << "', '" << type << "', "
                 << Pick({"NULL", "5", "-3", "12"}) << ");\n";
        }
        for (int k = 0; k < 4; ++k)
            out_ << "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1, "
                    "item_2, item_3) VALUES ('T"
                 << k << "', 'Meal " << k << "', " << Item() << ", " << Item() << ", " << Item()
                 << ");\n";
        // The trade of the reissues names no item, so their content must come from slots or from
        // the reissue record.
        out_ << "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body) VALUES "
                "('fnk_wuliaobufa', '物料补发');\n";
        // About one item in five has no row on a given day, so some have none on the newest day
        // and start from 0 there.
        for (const char* day : {"2021-03-05", "2021-03-08", "2021-03-12"})
            for (int k = 0; k < 9; ++k)
                if (Chance(0.8))
                    Snapshot(day, "02:00:05", k);
        // A second snapshot on the newest day, for four items drawn at random. Where an item has
        // two rows that day, just the first may count.
        for (int k = 0; k < 4; ++k) Snapshot("2021-03-12", "02:30:00", Int(0, 11));

        for (int n = 0; n < 60; ++n)
            out_ << "INSERT INTO backend_Fennick_StockAdd VALUES (" << Date() << ", " << Item()
                 << ", " << Int(0, 50) << ".25, " << Int(-2, 30) << ", 'x', " << Warehouse()
                 << ");\n";
        for (int n = 0; n < 60; ++n)
            out_ << "INSERT INTO backend_Fennick_StockExpend VALUES (" << Date() << ", " << Item()
                 << ", " << Int(0, 9) << ", " << Pick({"'送修'", "'领用'", "NULL"}) << ", "
                 << Warehouse() << ");\n";
        for (int n = 0; n < 120; ++n) Order(n);
        for (int n = 0; n < 40; ++n)
            out_ << "INSERT INTO backend_Fennick_ReturnGoods (AddDate, item_name_1, item_name_2, "
                    "item_name_3, RepertoryID) VALUES ("
                 << Date() << ", " << Item() << ", " << Item() << ", " << Item() << ", "
                 << Warehouse() << ");\n";
        // Both tables get the same mix of states, so each also holds rows that must not count:
        // orders count in state 2 and returns in state 50.
        for (const char* table :
             {"backend_Fennick_TaobaoOrder", "backend_Fennick_TaobaoReturnOrder"})
            for (int n = 0; n < 40; ++n) {
                out_ << "INSERT INTO " << table
                     << " (AddDate, Amount, item_name_1, item_name_2, item_name_3, item_name_4, "
                        "item_name_5, State, RepertoryID) VALUES ("
                     << Date() << ", " << Pick({"1", "2", "7", "NULL"});
                for (int s = 0; s < 5; ++s) out_ << ", " << Item();
                out_ << ", " << Pick({"-1", "2", "50"}) << ", " << Warehouse() << ");\n";
            }
        out_ << "COMMIT;\n";
        return out_.str();
    }

private:
    // Both ends are included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // Each entry is equally likely, so naming a value twice doubles its chance.
    std::string Pick(std::initializer_list<const char*> values) {
        return *(values.begin() + Int(0, static_cast<int>(values.size()) - 1));
    }
    // Mostly names of the catalogue, sometimes none or an unknown one, and
    // some with blanks after (the same item) or before (another name).
    std::string Item() {
        // Fifteen equally likely values: -2 gives NULL, -1 the empty text, 12 an unknown name, and
        // 0 to 11 an item of the catalogue.
        const int k = Int(-2, 12);
        if (k == -2)
            return "NULL";
        if (k == -1)
            return "''";
        return k == 12 ? "'unknown'" : "'" + Blanked("I" + std::to_string(k)) + "'";
    }
    std::string Blanked(const std::string& name) {
        // Two draws in ten put blanks after the name, one puts a blank before it, and seven leave
        // it as it is.
        switch (Int(0, 9)) {
            case 0:
                return name + " ";
            case 1:
                return name + "   ";
            case 2:
                return " " + name;
            default:
                return name;
        }
    }
    // Six of the nine entries are warehouses 1 to 3. The rest, 0, 4 and NULL, must not reach their
    // figures.
    std::string Warehouse() { return Pick({"0", "1", "2", "3", "4", "1", "2", "3", "NULL"}); }
    // One date in twenty is NULL. The others lie between March 1 and 20, on both sides of the
    // newest snapshot day and before the March 21 on which the snapshot test saves.
    std::string Date() {
        if (Chance(0.05))
            return "NULL";
        char text[32];
        std::snprintf(text, sizeof text, "'2021-03-%02d %02d:%02d:00'", Int(1, 20), Int(0, 23),
                      Int(0, 59));
        return text;
    }
    // The total is sometimes one more than the sum of the three stocks, which exposes code that
    // derives the total from them and does not read it.
    void Snapshot(const char* day, const char* time, int item) {
        const int sh = Int(-3, 20), sz = Int(-3, 20), hz = Int(-3, 20);
        out_ << "INSERT INTO backend_Fennick_RepertorySave VALUES ('" << day << " " << time
             << "', '', " << sh << ", " << sz << ", " << hz << ", " << sh + sz + hz + Int(0, 1)
             << ", '" << Blanked("I" + std::to_string(item)) << "');\n";
    }
    // Send numbers are unique, while customer names and phones repeat. Types T0 to T3 are trades,
    // and 'X' is none.
    void Order(int n) {
        const bool reissue = Chance(0.2);
        const std::string sendNumber = "'S" + std::to_string(n) + "'";
        const std::string name = "'C" + std::to_string(Int(0, 5)) + "'";
        const std::string phone = "'P" + std::to_string(Int(0, 2)) + "'";
        const std::string type =
            reissue ? "'fnk_wuliaobufa'" : Pick({"'T0'", "'T1'", "'T2'", "'T3'", "NULL", "'X'"});
        // One order in five is dated in last week, since the fixed dates of March 2021 would leave
        // that count without orders.
        const std::string created = Chance(0.2) ? "'" + lastWeek_ + "'" : Date();
        out_ << "INSERT INTO backend_Fennick_Logistics (SendNumber, Type, State, shipper, "
                "RealName, Phone, RepertoryID, item_name_1, item_name_2, item_name_3, "
                "CreateDate, FinallyPrintTime) VALUES ("
             << sendNumber << ", " << type << ", " << Pick({"0", "1", "2", "2", "30", "40"}) << ", "
             << Pick({"'jiajia'", "'haixin'", "'taobao'", "NULL"}) << ", " << name << ", " << phone
             << ", " << Warehouse() << ", " << Item() << ", " << Item() << ", " << Item() << ", "
             << created << ", " << Date() << ");\n";
        // Four reissues in five get a record, and one record in ten carries another customer name
        // and so does not pair. The slots of the record are drawn anew, so counting by the wrong
        // slots gives a different figure.
        if (reissue && Chance(0.8))
            out_ << "INSERT INTO backend_Fennick_Reissue VALUES (" << Date() << ", 'r', "
                 << sendNumber << ", " << (Chance(0.9) ? name : "'other'") << ", " << phone
                 << ", 'jiajia', " << Item() << ", " << Item() << ", " << Item() << ", "
                 << sendNumber << ");\n";
    }

    std::mt19937 rng_;
    std::string lastWeek_;
    std::ostringstream out_;
};

// The parameter is the seed. The history is built anew for each test, and user 1 is logged in to
// send the commands.
class ReferenceComparison : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.login(1, 3);
        t.sql(RandomHistory(GetParam(), t.LastWeekStart()).script());
    }
    StockTestDb t;
};

TEST_P(ReferenceComparison, CheckFiguresOfEveryWarehouse) {
    // Warehouses 0 and 4 have no column in the snapshot and show the movements alone.
    for (int32_t w : {0, 1, 2, 3, 4}) {
        const stock::StockMap expected = stockref::LoadStockMap(t.ctx(), w);
        std::vector<mox::String_T> names;
        // The cache was filled by the reference call above, which therefore has to come first. The
        // names include items that are not "real", but just those in the expected map are
        // compared.
        for (const auto& [name, info] : t.refs.items()) names.push_back(name);
        stock::StockMap actual;
        stock::LoadStockMap(t.ctx(), w, names, actual);
        for (const auto& [name, stock] : expected)
            EXPECT_EQ(stock, actual[name]) << name << " in " << w;
    }
}

TEST_P(ReferenceComparison, Overview) {
    const protocol::KV_StockQuery_Reply expected = stockref::StockQuery(t.ctx());
    protocol::KV_StockQuery_Reply actual;
    mox::String_T errorText;
    stock::StockQuery(t.ctx(), {}, protocol::KV_StockQuery_Request{1}, actual, errorText);
    EXPECT_EQ(expected.item_bodies, actual.item_bodies);
    EXPECT_EQ(expected.total_costs, actual.total_costs);
    EXPECT_EQ(expected.units_added, actual.units_added);
    EXPECT_EQ(expected.units_consumed, actual.units_consumed);
    EXPECT_EQ(expected.units_sent, actual.units_sent);
    EXPECT_EQ(expected.units_returned, actual.units_returned);
    EXPECT_EQ(expected.units_on_hand, actual.units_on_hand);
    EXPECT_EQ(expected.orders_waiting, actual.orders_waiting);
    EXPECT_EQ(expected.orders_last_week, actual.orders_last_week);
    EXPECT_EQ(expected.prices, actual.prices);
}

// Turns one figure of each item into text, because the reply carries stocks as text. The member
// pointer selects the figure.
std::vector<mox::String_T> Column(const std::vector<stock::WarehouseFigures>& figures,
                                  int32_t stock::WarehouseFigures::*column) {
    std::vector<mox::String_T> texts;
    for (const auto& f : figures) texts.push_back(std::to_string(f.*column));
    return texts;
}

TEST_P(ReferenceComparison, WarehouseStockNow) {
    const auto expected = stockref::WarehouseFigures(t.ctx(), "");
    protocol::KV_ReadRepertoryQuery_Reply actual;
    mox::String_T errorText;
    stock::ReadRepertoryQuery(t.ctx(), protocol::KV_ReadRepertoryQuery_Request{1}, actual,
                              errorText);
    EXPECT_EQ(Column(expected, &stock::WarehouseFigures::suZhou), actual.suzhou_stocks);
    EXPECT_EQ(Column(expected, &stock::WarehouseFigures::shangHai), actual.shanghai_stocks);
    EXPECT_EQ(Column(expected, &stock::WarehouseFigures::huZhou), actual.huzhou_stocks);
    EXPECT_EQ(Column(expected, &stock::WarehouseFigures::total), actual.total_stocks);
}

// The expected figures must be computed before saving: the new rows would become the newest
// snapshot and move the cut-off. The clock passed in stands at 02:00 on March 21, and the
// movements are counted up to midnight of that day.
TEST_P(ReferenceComparison, Snapshot) {
    const auto expected = stockref::WarehouseFigures(t.ctx(), "2021-03-21 00:00:00");
    stock::SaveRepertoryQuery(t.ctx(), [] { return mox::LocalTime{2021, 3, 21, 2, 0, 0, 0}; });
    std::vector<std::vector<std::string>> rows;
    for (const auto& f : expected)
        rows.push_back({std::to_string(f.shangHai), std::to_string(f.suZhou),
                        std::to_string(f.huZhou), std::to_string(f.total), f.itemName});
    // Rows are compared by position, so the order of the cache must agree with that of ItemName.
    // The date condition leaves out the older snapshots, the last of which is from March 12.
    EXPECT_EQ(rows, t.select("SELECT * FROM backend_Fennick_RepertorySave WHERE SaveTime >= "
                             "'2021-03-21 00:00:00' ORDER BY ItemName",
                             {"RepertoryShangHai", "RepertorySuZhou", "RepertoryHuZhou",
                              "RepertoryTotal", "ItemName"}));
}

// The four tests run once per seed, which makes 16 runs, each with a history of its own.
INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceComparison, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
