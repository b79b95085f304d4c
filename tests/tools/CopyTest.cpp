// korvane-dbtool copy between SQLite files, through ODBC and through
// PostgreSQL: the same rows arrive, a target with rows is refused, a copy cut
// off says so and a second run with --append completes it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "SqliteRows.h"
#include "ToolRun.h"
#include "db/Ado.h"
#include "mox/Utility.h"

namespace {

using dbtest::TempDir;
using tooltest::dbtool;
using tooltest::Rows;
using tooltest::ToolRun;

// Changes a database file directly, without the tool. It returns void because ASSERT_EQ needs
// that, and a caller goes on even when the open failed, with the failure recorded.
void Sql(const std::string& database, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(database.c_str(), &db));
    for (const std::string& statement : statements) {
        char* error = nullptr;
        // A failing statement is recorded and the next ones still run, so the connection is closed
        // in either case. error stays null on success, and sqlite3_free accepts null.
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error))
            << statement << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

// A data-link file for a SQLite file of dir, made with init.
std::string SqliteLink(const TempDir& dir, const std::string& name, bool demo = false) {
    // The link and its database share the name: "target" gives target.udl, which is returned, and
    // target.db, which the tests open by its path. The init run matters for targets, since copy
    // refuses a database without the tables.
    const std::string udl = dir.file(name + ".udl");
    dbtest::writeFile(udl, "[oledb]\nProvider=SQLite;Data Source=" + dir.file(name + ".db") + "\n");
    const ToolRun init = dbtool("init --udl " + udl + (demo ? " --demo" : ""));
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_EQ(0, init.status) << init.output;
    return udl;
}

// The demo shop with a history: orders, stock rows with decimals and NULLs,
// mail and notices, texts in Chinese and with quotes.
std::string SourceShop(const TempDir& dir, int orders) {
    // The name is fixed, so a test can have one such shop in each folder and finds its rows in
    // source.db.
    const std::string udl = SqliteLink(dir, "source", true);
    // n counts from 1 to orders, so 1200 gives the send numbers 2026-12-18-0001 to
    // 2026-12-18-1200. The first row comes before the test on i, so one order is made even for 0.
    // Order 1 has the name 客户'1, with a quote, and no print time, as odd orders have NULL there.
    // The two fnk_cup stock rows are equal in every column: a copy that merged duplicates would
    // deliver two stock rows instead of three.
    Sql(dir.file("source.db"),
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(orders) +
             ") INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, shipper, "
             "RealName, Phone, Address, item_name_1, item_name_2, price, Num, CreateDate, "
             "FinallyPrintTime, RepertoryID) SELECT printf('2026-12-18-%04d', i), 'O' || i, "
             "'茶叶套装', i % 3, 'haixin', '客户''' || i, '139' || i, '东吴路' || i || '号', "
             "'fnk_tea', 'fnk_cup', '9800', '1', '2026-12-18 10:00:00', CASE WHEN i % 2 = 0 "
             "THEN '2026-12-18 12:30:05' END, 1 FROM n",
         "INSERT INTO backend_Fennick_StockAdd VALUES ('2026-12-01 08:00:00', 'fnk_tea', 3.5, 20, "
         "'工厂', 1), ('2026-12-02 08:00:00', 'fnk_cup', 3, 10, NULL, 2), ('2026-12-02 "
         "08:00:00', 'fnk_cup', 3, 10, NULL, 2)",
         "INSERT INTO user_mail_tab (ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time) "
         "VALUES (0, 1, 'A', '', '8', 'hi', '你好', '2026-03-01 12:00:00')",
         "INSERT INTO MSG_SENDGOODS (IsOpen, Type, Title, Context, CreateTime) VALUES (1, "
         "'SENDGOODS', '发货通知', '今天下午发货', '2026-12-18 09:00:00')"});
    return udl;
}

int Status(const ToolRun& run) {
    return run.status;
}

TEST(Copy, EveryTableArrivesTheSame) {
    TempDir dir;
    const std::string source = SourceShop(dir, 1200);
    const std::string target = SqliteLink(dir, "target");
    const ToolRun copy = dbtool("copy --from " + source + " --to " + target);
    ASSERT_EQ(0, copy.status) << copy.output;
    EXPECT_NE(std::string::npos, copy.output.find("backend_Fennick_Logistics: 1200 rows copied"))
        << copy.output;
    EXPECT_NE(std::string::npos,
              copy.output.find("copy complete: every table the same in both databases"));
    // The output is collected and not shown on a terminal, so the carriage returns that redraw a
    // progress bar must not be in it.
    EXPECT_EQ(std::string::npos, copy.output.find('\r')) << "a progress bar off a terminal";
    // The message above is the tool's own verdict; this reads both files without the tool and
    // compares their rows.
    EXPECT_EQ(Rows(dir.file("source.db")), Rows(dir.file("target.db")));

    // Once copied, the target holds rows: copy refuses unless told to add.
    const ToolRun again = dbtool("copy --from " + source + " --to " + target);
    EXPECT_EQ(1, Status(again));
    // The refusal has to give its reason and name the option that lifts it.
    EXPECT_NE(std::string::npos, again.output.find("the target holds rows:")) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("--append")) << again.output;
}

TEST(Copy, RefusesATargetWithoutTheTablesAndTheSourceItself) {
    TempDir dir;
    const std::string source = SqliteLink(dir, "source", true);
    // The added x makes the path source.dbx, a file beside the source and not the source itself.
    // The next statement creates it with one table that has nothing to do with Korvane.
    dbtest::writeFile(dir.file("bare.udl"),
                      "[oledb]\nProvider=SQLite;Data Source=" + dir.file("source.db") + "x\n");
    Sql(dir.file("source.dbx"), {"CREATE TABLE other (x)"});
    const ToolRun copy = dbtool("copy --from " + source + " --to " + dir.file("bare.udl"));
    EXPECT_EQ(1, copy.status);
    EXPECT_NE(std::string::npos,
              copy.output.find("the target has no table backend_MemberManagement_ToolUser: make "
                               "its tables with korvane-dbtool init"))
        << copy.output;

    const ToolRun itself = dbtool("copy --from " + source + " --to " + source);
    EXPECT_EQ(1, itself.status);
    // The source holds demo rows, so as a target it could also be refused for not being empty. The
    // text checked here shows that the refusal is for naming one database twice.
    EXPECT_NE(std::string::npos, itself.output.find("the same database")) << itself.output;
}

// A database from before the hash column and the notices: what it has is
// copied, and the tool says what it has not.
TEST(Copy, AnOlderSourceGivesWhatItHas) {
    TempDir dir;
    const std::string source = SourceShop(dir, 10);
    // Only the source is cut back; the target made below by init has the column and the notice
    // table. Setting one known clear password replaces whatever init stored there, so that the
    // expected user row can be written out in full.
    Sql(dir.file("source.db"),
        {"ALTER TABLE backend_MemberManagement_ToolUser DROP COLUMN PasswordHash",
         "UPDATE backend_MemberManagement_ToolUser SET Password = 'old'",
         "DROP TABLE MSG_SENDGOODS"});
    const std::string target = SqliteLink(dir, "target");
    const ToolRun copy = dbtool("copy --from " + source + " --to " + target);
    ASSERT_EQ(0, copy.status) << copy.output;
    // What the source lacks is reported but does not count as a difference, so the final message
    // still calls the tables the same.
    for (const char* said : {"backend_MemberManagement_ToolUser.PasswordHash: not in the source, "
                             "not copied",
                             "MSG_SENDGOODS: not in the source, not copied",
                             "copy complete: every table the same in both databases"})
        EXPECT_NE(std::string::npos, copy.output.find(said)) << said << "\n" << copy.output;
    const auto users = Rows(dir.file("target.db")).at("backend_MemberManagement_ToolUser");
    // Rows writes a value with a quote in front and a NULL without one. The NULL at the end is the
    // password hash that the source could not give.
    EXPECT_EQ(1u, users.count("'1|'admin|'old|'3|'1|NULL|")) << *users.begin();
}

// Cut off by the target halfway through the orders, the copy says where;
// the batches before stay, and a second run with --append adds the rest.
TEST(Copy, ACopyCutOffIsCompletedByASecondRun) {
    TempDir dir;
    const std::string source = SourceShop(dir, 1000);
    const std::string target = SqliteLink(dir, "target");
    // With batches of 100, ids 1 to 400 are committed in four batches. The fifth, 401 to 500,
    // fails at 450 and is undone as a whole, so 400 rows stay and not 449. This relies on the copy
    // writing the source's ids and not letting the target number the rows.
    Sql(dir.file("target.db"),
        {"CREATE TRIGGER refuse BEFORE INSERT ON backend_Fennick_Logistics WHEN NEW.id = 450 "
         "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"});
    const ToolRun cut = dbtool("copy --batch 100 --from " + source + " --to " + target);
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos,
              cut.output.find("the copy was cut off in backend_Fennick_Logistics after 400 of "
                              "1000 rows: "))
        << cut.output;
    // The database's own message is passed on, so the user learns the cause and not only the
    // place.
    EXPECT_NE(std::string::npos, cut.output.find("the disk is full")) << cut.output;
    EXPECT_NE(std::string::npos, cut.output.find("the same command with --append copies the rest"));
    EXPECT_EQ(400u, Rows(dir.file("target.db")).at("backend_Fennick_Logistics").size());

    // With the trigger still there, the second run would stop at id 450 again.
    Sql(dir.file("target.db"), {"DROP TRIGGER refuse"});
    const ToolRun rest = dbtool("copy --batch 100 --append --from " + source + " --to " + target);
    ASSERT_EQ(0, rest.status) << rest.output;
    // The two figures have to add up to the source: 600 new rows and 400 found make 1000.
    EXPECT_NE(std::string::npos,
              rest.output.find("backend_Fennick_Logistics: 600 rows copied, 400 there already"))
        << rest.output;
    // All three stock rows are new in this run: the first one ended before it had copied this
    // table.
    EXPECT_NE(std::string::npos, rest.output.find("backend_Fennick_StockAdd: 3 rows copied"))
        << rest.output;
    // Equality also rules out that --append wrote any of the first 400 orders twice.
    EXPECT_EQ(Rows(dir.file("source.db")), Rows(dir.file("target.db")));
}

// An ODBC source (SQLite's ODBC driver), a progress bar on a terminal, and
// date-times in any accepted form arriving in the canonical one.
TEST(Copy, FromAnOdbcSourceWithAProgressBar) {
    TempDir dir;
    // The returned link is not needed: this test reaches source.db through the ODBC link written
    // below.
    SourceShop(dir, 300);
    // The same moment as before, 2026-12-01 08:00:00, but with slashes, no leading zeros and no
    // seconds. The fnk_cup rows keep the canonical form.
    Sql(dir.file("source.db"), {"UPDATE backend_Fennick_StockAdd SET AddDate = '2026/12/1 8:00' "
                                "WHERE item_name = 'fnk_tea'"});
    // The ODBC connection string has semicolons of its own, so it stands in quotes as the value of
    // Extended Properties. Without them it would be split at Database=.
    dbtest::writeFile(dir.file("odbc.udl"),
                      "[oledb]\nProvider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=" +
                          dir.file("source.db") + "\"\n");
    const std::string target = SqliteLink(dir, "target");
    // script gives the tool a terminal of its own.
    const ToolRun copy =
        tooltest::run("script -qec \"" + tooltest::dbtoolBinary() + " copy --batch 50 --from " +
                      dir.file("odbc.udl") + " --to " + target + "\" /dev/null");
    ASSERT_EQ(0, copy.status) << copy.output;
    // Each drawing of the bar begins with a carriage return, which overwrites the one before on
    // the same line.
    EXPECT_NE(std::string::npos, copy.output.find("\rbackend_Fennick_Logistics [")) << copy.output;
    EXPECT_NE(std::string::npos, copy.output.find("copy complete: every table the same"))
        << copy.output;
    auto rows = Rows(dir.file("target.db"));
    EXPECT_EQ(1u, rows.at("backend_Fennick_StockAdd")
                      .count("'2026-12-01 08:00:00|'fnk_tea|'3.5|'20|'工厂|'1|"))
        << *rows.at("backend_Fennick_StockAdd").begin();
    // The stock table has been checked by itself, since the source still has the slashed date and
    // the target the canonical one. It is left out on both sides, and the other tables must match
    // exactly.
    rows.erase("backend_Fennick_StockAdd");
    auto source = Rows(dir.file("source.db"));
    source.erase("backend_Fennick_StockAdd");
    EXPECT_EQ(source, rows);
}

// A database of its own on the test cluster, dropped at the end.
class PgDatabase {
public:
    explicit PgDatabase(const std::string& name) : name_(name + "_" + std::to_string(getpid())) {
        EXPECT_TRUE(admin_.open(dbtest::pgInitString()));
        db::AdoRecordset rs;
        admin_.execute("DROP DATABASE IF EXISTS " + name_, rs);
        admin_.execute("CREATE DATABASE " + name_, rs);
    }
    ~PgDatabase() {
        db::AdoRecordset rs;
        admin_.execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", rs);
    }
    const std::string& name() const { return name_; }
    std::string initString() const {
        return "Provider=PostgreSQL;Data Source=" + dbtest::env("PGHOST") +
               ";Initial Catalog=" + name_ + ";User ID=" + dbtest::env("PGUSER") +
               ";Extended Properties=\"port=" + dbtest::env("PGPORT") + "\"";
    }

private:
    std::string name_;
    db::AdoDatabase admin_{mox::currentThreadId()};
};

TEST(Copy, SqliteToPostgresAndBackGivesTheSameRows_pg) {
    KORVANE_REQUIRE_PG();
    TempDir dir;
    const std::string source = SourceShop(dir, 700);
    PgDatabase pg("copy");
    dbtest::writeFile(dir.file("pg.udl"), dbtest::utf16leDataLink(pg.initString()));
    ASSERT_EQ(0, dbtool("init --udl " + dir.file("pg.udl")).status);
    const ToolRun there = dbtool("copy --from " + source + " --to " + dir.file("pg.udl"));
    ASSERT_EQ(0, there.status) << there.output;

    // The server's next order gets an id after the copied ones.
    {
        db::AdoDatabase db(mox::currentThreadId());
        ASSERT_TRUE(db.open(pg.initString()));
        db::AdoRecordset rs;
        db.execute("INSERT INTO backend_Fennick_Logistics (OrderId) VALUES (?)", rs, {"new"});
        db.execute("SELECT id FROM backend_Fennick_Logistics WHERE OrderId = ?", rs, {"new"});
        mox::String_T id;
        rs.getFieldValue("id", id);
        EXPECT_EQ("701", id);
        rs.close();
        db.execute("DELETE FROM backend_Fennick_Logistics WHERE OrderId = ?", rs, {"new"});
    }

    const std::string back = SqliteLink(dir, "back");
    const ToolRun home = dbtool("copy --from " + dir.file("pg.udl") + " --to " + back);
    ASSERT_EQ(0, home.status) << home.output;
    auto copied = Rows(dir.file("back.db"));
    auto original = Rows(dir.file("source.db"));
    // The ids the server assigns come from the sequence of the table.
    copied.erase("sqlite_sequence");
    original.erase("sqlite_sequence");
    EXPECT_EQ(original, copied);

    // An ODBC source: PostgreSQL through psqlODBC.
    dbtest::writeFile(dir.file("pg-odbc.udl"),
                      "[oledb]\nProvider=MSDASQL;Extended Properties=\"Driver={PostgreSQL "
                      "Unicode};Server=127.0.0.1;Port=" +
                          dbtest::env("PGPORT") + ";Database=" + pg.name() +
                          ";UID=" + dbtest::env("PGUSER") + "\"\n");
    const std::string viaOdbc = SqliteLink(dir, "odbc");
    const ToolRun odbc = dbtool("copy --from " + dir.file("pg-odbc.udl") + " --to " + viaOdbc);
    ASSERT_EQ(0, odbc.status) << odbc.output;
    auto throughOdbc = Rows(dir.file("odbc.db"));
    throughOdbc.erase("sqlite_sequence");
    EXPECT_EQ(original, throughOdbc);
}

}  // namespace
