// korvane-dbtool backup and restore against the real server: a copy taken
// while an import writes is the database of one instant, restore refuses
// while the server runs and puts exactly those rows back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "SqliteRows.h"
#include "ToolRun.h"

namespace fs = std::filesystem;
using korvane::test::BuiltBinary;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using tooltest::Rows;

namespace {

// Set for admin through user passwd and given again to the import client in the same environment
// variable, so the login works only while both use this value.
constexpr const char* kPassword = "backup-Test-1";


// A HaiXin import of n orders of the demo's tea set.
std::string ImportRequest(int n) {
    nlohmann::json request = {{"source", "haixin"}};
    // The lists run in parallel: index i of each one describes order i. Making them empty first
    // means that n = 0 still sends every list, each as an empty array.
    for (const char* list :
         {"product_codes", "consignee_names", "phones", "provinces", "cities", "counties",
          "unused_list", "addresses", "order_ids", "create_dates", "prices", "quantities"})
        request[list] = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        request["product_codes"].push_back("HX-TEA-001");
        request["consignee_names"].push_back("客户" + id);
        request["phones"].push_back("139" + id);
        request["provinces"].push_back("江苏");
        request["cities"].push_back("苏州");
        request["counties"].push_back("吴中");
        request["unused_list"].push_back("");
        request["addresses"].push_back("东吴路" + id + "号");
        // One letter before the number, because the copy check below reads the number back with
        // substr(OrderId, 2): "B37" gives 37.
        request["order_ids"].push_back("B" + id);
        request["create_dates"].push_back("2026/12/18 10:00");
        request["prices"].push_back("98.00");
        request["quantities"].push_back("1");
    }
    return request.dump();
}

TEST(Backup, ACopyDuringAnImportRestoresToItsRows) {
    ServerOptions options;
    options.demoData = true;
    // One commit per order, so that the import is still under way when the
    // copy is taken, however fast the machine.
    options.extraIni = "[Database]\nImportBatchRows=1\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    const std::string udl = " --udl '" + (server.dir() / "Ostrel.udl").string() + "'";
    const std::string password = "KORVANE_PASSWORD=" + std::string(kPassword);
    // The import client logs in as admin, so this has to succeed before its thread starts.
    ASSERT_EQ(0, tooltest::dbtool("user passwd --account admin" + udl, password).status);

    // Above 1000, so the counters in the send numbers can grow from three digits to four while the
    // import runs.
    constexpr int kOrders = 4000;
    std::ofstream(server.dir() / "import.json") << ImportRequest(kOrders);
    // Written by the import thread and read by the test thread while both run, hence atomic.
    std::atomic<bool> imported{false};
    std::thread import([&] {
        tooltest::run(BuiltBinary("src/cli/korvane-cli").string() + " --port " +
                          std::to_string(server.port()) +
                          " --timeout 300000 --login admin send 33 @" +
                          (server.dir() / "import.json").string(),
                      password);
        // Set only after the client process has ended, so a false value read elsewhere means that
        // the client was still running.
        imported = true;
    });
    // The first orders are in; the import goes on.
    ASSERT_NE(std::string::npos, server.waitForOutput("导入成功", 0, 60000)) << server.output();
    const fs::path copy = server.dir() / "copy.db";
    const tooltest::ToolRun backup =
        tooltest::dbtool("backup" + udl + " --to '" + copy.string() + "'");
    // Read before the join: after it the flag is true in any case and would say nothing about the
    // moment of the copy.
    const bool duringImport = !imported;
    import.join();
    ASSERT_EQ(0, backup.status) << backup.output;
    EXPECT_TRUE(duringImport) << "the import ended before the copy did: make it larger";

    // The copy holds the orders of one instant: the first k of the import,
    // under the send numbers 000 to k-1 of the day.
    const auto copied = Rows(copy);
    const auto& orders = copied.at("backend_Fennick_Logistics");
    EXPECT_GT(orders.size(), 0u);
    // The copy is of the whole database and not of the orders alone: the demo's two users are in
    // it.
    EXPECT_EQ(copied.at("backend_MemberManagement_ToolUser").size(), 2u);
    sqlite3* db = nullptr;
    // Read-only, so that the check cannot change the file that is restored further down.
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* statement = nullptr;
    // The counter of a send number starts at character 12, after a date and a dash such as
    // "2026-12-18-". It is compared as a number, since as text "999" would sort after "1000". With
    // 37 orders copied the four results must be 37, 37, 36 and 36: no number twice, and the last
    // order is B36.
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*), COUNT(DISTINCT SendNumber), MAX(CAST(substr(SendNumber, "
                       "12) AS INTEGER)), MAX(CAST(substr(OrderId, 2) AS INTEGER)) FROM "
                       "backend_Fennick_Logistics",
                       -1, &statement, nullptr);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(statement));
    const long long k = sqlite3_column_int64(statement, 0);
    EXPECT_EQ(k, sqlite3_column_int64(statement, 1));
    EXPECT_EQ(k - 1, sqlite3_column_int64(statement, 2));
    EXPECT_EQ(k - 1, sqlite3_column_int64(statement, 3));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Taking the copy cost the import nothing: the live database ends with the full 4000 orders.
    EXPECT_EQ(Rows(server.databasePath()).at("backend_Fennick_Logistics").size(),
              static_cast<std::size_t>(kOrders));

    // Never over a file, never over the running server's database.
    EXPECT_NE(0, tooltest::dbtool("backup" + udl + " --to '" + copy.string() + "'").status);
    const tooltest::ToolRun refused =
        tooltest::dbtool("restore" + udl + " --from '" + copy.string() + "'");
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("holds the work directory")) << refused.output;

    // The running server is what made the restore above fail, so it has to be gone before the same
    // command is tried again.
    EXPECT_EQ(0, server.stop());
    const tooltest::ToolRun restored =
        tooltest::dbtool("restore" + udl + " --from '" + copy.string() + "'");
    ASSERT_EQ(0, restored.status) << restored.output;
    // The live database held 4000 orders before the restore. Equality with the rows read from the
    // copy earlier shows that the orders from number k on are gone again and that the other tables
    // match too.
    EXPECT_EQ(copied, Rows(server.databasePath()));
}

TEST(Backup, RestoreRefusesAFileThatIsNoKorvaneDatabase) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("korvane-restore-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A relative database name: the file is expected beside the data-link file, where the last
    // check of this test opens it.
    std::ofstream(dir / "Ostrel.udl") << "[oledb]\nProvider=SQLite;Data Source=korvane.db\n";
    ASSERT_EQ(0, tooltest::dbtool("init --udl " + (dir / "Ostrel.udl").string()).status);
    // Two pages' worth of one repeated byte, without the header that a SQLite file begins with.
    std::ofstream(dir / "noise.db") << std::string(8192, '\x5a');
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dir / "other.db").c_str(), &other));
    // SQLite writes the file only with the first change. This table makes other.db a sound
    // database, so it gets past that check and fails on the missing Korvane table.
    sqlite3_exec(other, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    struct Case {
        const char* file;
        const char* output;
    };
    const Case cases[] = {
        {"noise.db", "is not a sound SQLite database"},
        {"other.db", "is no Korvane database: it has no table backend_MemberManagement_ToolUser"},
        {"missing.db", "cannot open"},
    };
    for (const Case& c : cases) {
        const tooltest::ToolRun run =
            tooltest::dbtool("restore --udl " + (dir / "Ostrel.udl").string() + " --from " +
                             (dir / c.file).string());
        EXPECT_EQ(1, run.status) << c.file;
        EXPECT_NE(std::string::npos, run.output.find(c.output)) << c.file << ": " << run.output;
    }
    // The refused restores left the target alone: the tables made by init are still there.
    EXPECT_EQ(1u, Rows(dir / "korvane.db").count("backend_Fennick_Logistics"));
    fs::remove_all(dir);
}

}  // namespace
