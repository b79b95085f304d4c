// The same cases against every driver: SQLite, PostgreSQL, and ODBC in front
// of SQLite's and PostgreSQL's ODBC drivers. The PostgreSQL ones skip unless
// run under scripts/with-postgres.

#include <unistd.h>

#include "DbTestSupport.h"
#include "db/Ado.h"
#include "db/Dialect.h"
#include "mox/Utility.h"

namespace {

using dbtest::TempDir;

// The init string comes from a plain function pointer, so the lambdas in the table cannot capture
// anything; what they need arrives as the test's folder or from the environment.
struct Backend {
    const char* name;
    bool needsPg;
    std::string (*initString)(const TempDir& dir);
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}

std::string emptySqliteFile(const TempDir& dir) {
    std::string path = dir.file("cases.db");
    dbtest::writeFile(path, "");  // an empty file is an empty database
    return path;
}

const Backend kBackends[] = {
    {"sqlite", false,
     [](const TempDir& d) { return "Provider=SQLite;Data Source=" + emptySqliteFile(d); }},
    {"odbc_sqlite", false,
     [](const TempDir& d) {
         // The driver names here and in the PostgreSQL entry must be registered with the machine's
         // ODBC driver manager. The outer quotes keep the semicolons inside Extended Properties
         // from ending the pair.
         return "Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=" +
                emptySqliteFile(d) + "\"";
     }},
    {"libpq_pg", true, [](const TempDir&) { return dbtest::pgInitString(); }},
    {"odbc_pg", true,
     [](const TempDir&) {
         return "Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};"
                "Server=127.0.0.1;Port=" +
                dbtest::env("PGPORT") + ";Database=" + dbtest::env("PGDATABASE") +
                ";UID=" + dbtest::env("PGUSER") + "\"";
     }},
};

class DriverCases : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The skip returns from SetUp before anything is opened, and GoogleTest then leaves out
        // the test body.
        if (GetParam().needsPg)
            KORVANE_REQUIRE_PG();
        ASSERT_TRUE(db_.open(GetParam().initString(dir_)));
        // Tests of several processes share one PostgreSQL database.
        table_ = "cases_" + std::to_string(getpid()) + "_" + GetParam().name;
        // TIMESTAMP(0) keeps no fraction of a second, so a stored time reads back in the same 19
        // characters as the text column gives.
        bool pg = db_.dialect().flavor() == db::Flavor::PostgreSQL;
        // A process id can come round again, so a table left by a run that was killed may still be
        // there.
        run("DROP TABLE IF EXISTS " + table_);
        run("CREATE TABLE " + table_ + " (id INTEGER, Name VARCHAR(100), note VARCHAR(100), " +
            "amount NUMERIC(10,2), at " + (pg ? "TIMESTAMP(0)" : "TEXT") + ")");
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip or a failed open, when there is no
        // connection to drop the table with.
        if (db_.isInvalid())
            return;
        // A drop that fails during cleanup is ignored, so that it does not cover up the result of
        // the test itself.
        try {
            run("DROP TABLE IF EXISTS " + table_);
        } catch (const mox::Exception&) {
        }
    }

    int run(const std::string& sql, const db::DbParams& params = {}) {
        db::AdoRecordset rs;
        int n = db_.execute(sql, rs, params);
        rs.close();
        return n;
    }
    // Every row's value of column as text, "<null>" for NULL.
    std::vector<std::string> column(const std::string& sql, const char* name,
                                    const db::DbParams& params = {}) {
        db::AdoRecordset rs;
        db_.execute(sql, rs, params);
        std::vector<std::string> out;
        if (!rs.isEof())
            rs.moveFirst();
        while (!rs.isEof()) {
            mox::String_T v = "<null>";
            if (!rs.isNilFieldValue(name))
                rs.getFieldValue(name, v);
            out.push_back(v);
            rs.moveNext();
        }
        rs.close();
        return out;
    }

    TempDir dir_;
    db::AdoDatabase db_{mox::currentThreadId()};
    std::string table_;
};

TEST_P(DriverCases, BoundTextsAreMatchedLiterally) {
    // Each text holds something that would break if a value were pasted into the SQL or a "?"
    // counted wrongly: quotes, a backslash, a semicolon, a comment mark, or characters outside
    // ASCII. The index serves as the id, so a lookup by Name must return exactly that one number.
    const std::vector<std::string> texts = {"O'Brien",    "back\\slash",
                                            "\"double\"", "semi;colon -- not a comment",
                                            "问号?",      "'; DROP TABLE x; --"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(1, run("INSERT INTO " + table_ + " (id, Name) VALUES (?, ?)",
                         {static_cast<long long>(i), texts[i]}));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::vector<std::string>{std::to_string(i)},
                  column("SELECT id FROM " + table_ + " WHERE Name = ?", "id", {texts[i]}))
            << texts[i];
    // A "?" inside a literal is text, not a placeholder.
    EXPECT_EQ(std::vector<std::string>{"a?b"},
              column("SELECT 'a?b' AS q FROM " + table_ + " WHERE id = ?", "q", {0LL}));
}

TEST_P(DriverCases, NullsEmptyResultsAndCounts) {
    run("INSERT INTO " + table_ + " (id, Name, note) VALUES (?, ?, ?)", {1LL, "a", db::DbValue{}});
    run("INSERT INTO " + table_ + " (id, Name, note) VALUES (?, ?, ?)", {2LL, "b", ""});
    run("INSERT INTO " + table_ + " (id, Name, note) VALUES (?, ?, ?)", {3LL, "c", "x"});

    db::AdoRecordset rs;
    db_.execute("SELECT note FROM " + table_ + " WHERE id = ?", rs, {1LL});
    ASSERT_FALSE(rs.isEof());
    EXPECT_TRUE(rs.isNilFieldValue("note"));
    mox::String_T v;
    EXPECT_THROW(rs.getFieldValue("note", v), mox::Exception);
    rs.close();
    EXPECT_EQ(std::vector<std::string>({"<null>", "<null>", "x"}),
              column("SELECT note FROM " + table_ + " ORDER BY id", "note"));

    // The whole result's rows, NULLs and empty texts included.
    db_.execute("SELECT id, note FROM " + table_, rs);
    EXPECT_EQ(3u, rs.recordCount());
    rs.close();

    // An empty result: at its end at once, and closing still works.
    db_.execute("SELECT id FROM " + table_ + " WHERE id = ?", rs, {-1LL});
    EXPECT_TRUE(rs.isEof());
    EXPECT_EQ(0u, rs.recordCount());
    EXPECT_NO_THROW(rs.close());

    EXPECT_EQ(2, run("UPDATE " + table_ + " SET note = ? WHERE id >= ?", {"y", 2LL}));
    EXPECT_EQ(0, run("DELETE FROM " + table_ + " WHERE id = ?", {99LL}));
}

TEST_P(DriverCases, ColumnNamesIgnoreCaseAndValuesComeBackAsText) {
    run("INSERT INTO " + table_ + " (id, Name, amount, at) VALUES (?, ?, ?, ?)",
        {42LL, "货品", 7LL, "2024-03-05 06:07:08"});
    EXPECT_EQ(std::vector<std::string>{"货品"}, column("SELECT NAME FROM " + table_, "name"));
    EXPECT_EQ(std::vector<std::string>{"42"}, column("SELECT id AS ID FROM " + table_, "Id"));
    EXPECT_EQ(std::vector<std::string>{"2024-03-05 06:07:08"},
              column("SELECT at FROM " + table_, "AT"));
    auto amount = column("SELECT amount FROM " + table_, "amount").at(0);
    EXPECT_EQ(7, mox::parseInt(amount)) << amount;

    db::AdoRecordset rs;
    db_.execute("SELECT id FROM " + table_, rs);
    try {
        rs.isNilFieldValue("missing");
        FAIL() << "no such column";
    } catch (const mox::Exception& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("AdoRecordset::isNilFieldValue('missing'): "));
    }
}

TEST_P(DriverCases, FailuresAreFramedAndCarryNoBoundValue) {
    db::AdoRecordset rs;
    const std::string sql = "SELECT id FROM no_such_table WHERE Name = ?";
    try {
        db_.execute(sql, rs, {"bound-secret"});
        FAIL() << "statement should fail";
    } catch (const mox::Exception& e) {
        std::string m = e.what();
        EXPECT_EQ(0u, m.find("_Connection.Execute('" + sql + "'): ")) << m;
        EXPECT_EQ(std::string::npos, m.find("bound-secret")) << m;
    }
    // The failure arms the probe; the connection itself is still fine.
    EXPECT_FALSE(db_.isInvalid());
    // Statements without rows leave a closed recordset that reports so.
    db_.execute("DELETE FROM " + table_, rs);
    try {
        rs.isEof();
        FAIL() << "closed recordset";
    } catch (const mox::Exception& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("AdoRecordset::isEof(): "));
    }
    rs.close();
}

TEST_P(DriverCases, DialectHooks) {
    const auto& d = db_.dialect();
    for (int i = 0; i < 5; ++i) run("INSERT INTO " + table_ + " (id) VALUES (?)", {(long long)i});
    // limitSelect takes the statement without the word SELECT, which lets a dialect put its limit
    // at the front or at the end.
    EXPECT_EQ(2u, column(d.limitSelect(2, "id FROM " + table_ + " ORDER BY id"), "id").size());

    auto now = column("SELECT " + d.now() + " AS n FROM " + table_ + " WHERE id = 0", "n").at(0);
    // Nineteen characters is the length of "2024-03-05 06:07:08": no fraction and no zone offset.
    EXPECT_EQ(19u, now.size()) << now;

    // Last week's window for fixed days: a Wednesday, a Monday at midnight
    // and a Sunday (whose window is the week that ends that day).
    struct Case {
        const char* at;
        const char* start;
        const char* end;
    };
    // Wednesday 2024-03-06 gives the Monday before last, 02-26, up to Monday 03-04, across a leap
    // day. Sunday 03-10 already gives 03-04 to 03-11, one week later. The last row crosses into
    // the previous year.
    const Case cases[] = {
        {"2024-03-06 10:00:00", "2024-02-26 00:00:00", "2024-03-04 00:00:00"},
        {"2024-03-04 00:00:00", "2024-02-26 00:00:00", "2024-03-04 00:00:00"},
        {"2024-03-10 23:59:59", "2024-03-04 00:00:00", "2024-03-11 00:00:00"},
        {"2024-01-01 08:00:00", "2023-12-25 00:00:00", "2024-01-01 00:00:00"},
    };
    // PostgreSQL cannot settle the type of a bare placeholder in date arithmetic, so it gets a
    // cast.
    std::string at = d.flavor() == db::Flavor::PostgreSQL ? "CAST(? AS TIMESTAMP)" : "?";
    for (const auto& c : cases) {
        std::string sql = "SELECT " + d.lastWeekStart(at) + " AS s, " + d.lastWeekEnd(at) +
                          " AS e FROM " + table_ + " WHERE id = 0";
        // Two values are bound, one for each expression, so lastWeekStart and lastWeekEnd must
        // each use their argument exactly once.
        EXPECT_EQ(std::vector<std::string>{c.start}, column(sql, "s", {c.at, c.at})) << c.at;
        EXPECT_EQ(std::vector<std::string>{c.end}, column(sql, "e", {c.at, c.at})) << c.at;
    }
    std::string condition = d.lastWeekCondition("at");
    EXPECT_NE(std::string::npos, condition.find("at >= "));
    // Run only to see that the database accepts the condition. Its rows depend on the current
    // time, so they are not checked.
    column("SELECT id FROM " + table_ + " WHERE " + condition, "id");

    std::string named = d.table("dbo", "MSG_T" + std::to_string(getpid()));
    EXPECT_EQ(std::string::npos, named.find("dbo."));
    // This name lacks the backend's part that table_ has, so both PostgreSQL backends in one
    // process use the same one.
    run("DROP TABLE IF EXISTS " + named);
    run("CREATE TABLE " + named + " (Id " + d.identityColumn() + ", v VARCHAR(10))");
    run("INSERT INTO " + named + " (v) VALUES (?)", {"a"});
    run("INSERT INTO " + named + " (v) VALUES (?)", {"b"});
    // Asked on the connection that did the inserts, straight after them; another insert in between
    // would change the answer.
    EXPECT_EQ(std::vector<std::string>{"2"}, column("SELECT " + d.lastInsertId() + " AS id", "id"));
    EXPECT_EQ(std::vector<std::string>({"1", "2"}),
              column("SELECT Id FROM " + named + " ORDER BY Id", "Id"));
    run("DROP TABLE " + named);
}

TEST_P(DriverCases, TransactionsCommitOrRollBack) {
    // The opening statement comes from the dialect, whereas ROLLBACK and COMMIT are the same for
    // all backends here. Row 1 is rolled back, so row 2 alone must remain.
    const char* begin = db_.dialect().beginTransaction();
    run(begin);
    run("INSERT INTO " + table_ + " (id) VALUES (?)", {1LL});
    run("ROLLBACK");
    run(begin);
    run("INSERT INTO " + table_ + " (id) VALUES (?)", {2LL});
    run("COMMIT");
    EXPECT_EQ(std::vector<std::string>{"2"}, column("SELECT id FROM " + table_, "id"));
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, DriverCases, ::testing::ValuesIn(kBackends),
                         [](const auto& backend) { return std::string(backend.param.name); });

}  // namespace
