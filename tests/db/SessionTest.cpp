// The session on an embedded SQLite database: thread refusals, the retrying
// execute, the reconnect tick with an injected clock, and the read pattern.

#include <thread>

#include "DbTestSupport.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Utility.h"

namespace {

using dbtest::LogRecorder;
using dbtest::TempDir;

// A work directory with an Ostrel.udl naming a fresh SQLite file.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KORVANE_WORKDIR", dir_.path().c_str(), 1);
        dbtest::writeFile(dir_.file("k.db"), "");
        dbtest::writeFile(dir_.file("Ostrel.udl"),
                          dbtest::utf16leDataLink("Provider=SQLite;Data Source=k.db"));
    }
    void TearDown() override { unsetenv("KORVANE_WORKDIR"); }
    // The work directory's data-link file and the shipped reconnect interval.
    db::Ostrel_QueryFromDB::Options options() const { return {dir_.file("Ostrel.udl"), 60000}; }

    // The framework builds a new fixture for each test, so the directory and k.db start fresh and
    // tests can reuse the table name t.
    TempDir dir_;
};

TEST_F(Session, ConnectionTextNamesTheDataLinkFileOfTheWorkDirectory) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    EXPECT_EQ("File Name=" + dir_.file("Ostrel.udl"), db.connectionText());
    EXPECT_TRUE(db.isInvalid());  // the constructor does not connect
}

TEST_F(Session, UnboundAndWrongThreadsAreRefused) {
    LogRecorder log;
    db::AdoDatabase unbound(0);
    EXPECT_FALSE(unbound.open("Provider=SQLite;Data Source=" + dir_.file("k.db")));
    unbound.close();
    EXPECT_TRUE(unbound.isInvalid());
    db::AdoRecordset rs;
    try {
        unbound.execute("SELECT 1", rs);
        FAIL();
    } catch (const mox::Exception& e) {
        EXPECT_STREQ("ado need bind a thread id('SELECT 1')", e.what());
    }
    EXPECT_EQ(
        std::vector<std::string>({"ado open error, ThreadId = 0", "ado close error, ThreadId = 0",
                                  "ado check isInvalid error, ThreadId = 0"}),
        log.errors());

    log.clear();
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    std::string thrown;
    mox::String_T errorText;
    std::thread([&] {
        EXPECT_FALSE(db.open(db.connectionText()));
        db.close();
        EXPECT_TRUE(db.isInvalid());
        try {
            db.db::AdoDatabase::execute("SELECT 1", rs);
        } catch (const mox::Exception& e) {
            thrown = e.what();
        }
        // The retrying execute cannot open from the wrong thread either.
        try {
            db.execute(errorText, "SELECT 1", rs);
        } catch (const mox::Exception& e) {
            thrown += "|" + std::string(e.what());
        }
    }).join();
    EXPECT_EQ("ado invoke on wrong thread id('SELECT 1')|数据库连接失败", thrown);
    auto errors = log.errors();
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ("ado open error, ThreadId Wrong", errors[0]);
    EXPECT_EQ("ado close error, ThreadId Wrong", errors[1]);
    EXPECT_EQ("ado check isInvalid error, ThreadId Wrong", errors[2]);
}

TEST_F(Session, DataErrorIsReportedAtOnceWithoutAReconnect) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    mox::String_T errorText = "0";
    // A temporary table lives as long as its connection: it shows that no
    // reconnect happened.
    ASSERT_TRUE(db.Run(errorText, "\t [Test] %s", "CREATE TEMP TABLE t (a TEXT UNIQUE)", {}));
    ASSERT_TRUE(db.Run(errorText, "\t [Test] %s", "INSERT INTO t (a) VALUES (?)", {"x"}));
    struct Case {
        const char* sql;
        db::DbParams params;
        const char* platform;  // the driver's code in the message
    };
    const Case cases[] = {
        {"SELECT nothing FROM missing WHERE a = ?", {"x"}, "SQL logic error: "},
        {"INSERT INTO t (a) VALUES (?)", {"x"}, "constraint failed: "},
        {"SELEC a FROM t", {}, "SQL logic error: "},
        {"INSERT INTO t (a) VALUES (?)", {}, "Wrong number of parameters. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        LogRecorder log;
        unsigned whistles = mox::Log::whistleCount();
        errorText = "0";
        db::AdoRecordset rs;
        try {
            db.execute(errorText, c.sql, rs, c.params);
            FAIL();
        } catch (const mox::Exception& e) {
            // The log names the statement; the text a reply may carry does not.
            EXPECT_EQ(db::ClientErrorText(e), errorText);
            EXPECT_EQ(std::vector<std::string>{e.message()}, log.errors());
        }
        EXPECT_EQ(0u, errorText.rfind(c.platform, 0)) << errorText;
        EXPECT_EQ(whistles + 1, mox::Log::whistleCount());
        int rows = 0;
        EXPECT_TRUE(db.ReadRows(errorText, "\t [Test] %s", "SELECT a FROM t", {},
                                [&](const db::DbRow&) { ++rows; }));
        EXPECT_EQ(1, rows);
        EXPECT_FALSE(log.contains("_Connection.Open"));
    }
}

TEST_F(Session, ATransactionTakesEffectWholeOrNotAtAll) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    mox::String_T errorText = "0";
    const char* tag = "\t [Test] %s";
    ASSERT_TRUE(db.Run(errorText, tag, "CREATE TABLE t (a TEXT UNIQUE)", {}));
    auto rows = [&] {
        std::vector<std::string> out;
        db.ReadRows(errorText, tag, "SELECT a FROM t ORDER BY a", {},
                    [&](const db::DbRow& row) { out.push_back(row.text("a")); });
        return out;
    };
    struct Case {
        const char* what;
        std::vector<const char*> values;  // inserted in one transaction
        bool commit;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"committed", {"a", "b"}, true, {"a", "b"}},
        {"rolled back", {"c", "d"}, false, {"a", "b"}},
        {"a failing insert, rolled back", {"e", "a"}, true, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.BeginTransaction(errorText, tag));
        EXPECT_TRUE(db.inTransaction());
        bool ok = true;
        for (const char* v : c.values)
            ok = ok && db.Run(errorText, tag, "INSERT INTO t (a) VALUES (?)", {v});
        if (ok && c.commit)
            EXPECT_TRUE(db.CommitTransaction(errorText, tag));
        else
            db.RollbackTransaction();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(c.after, rows());
    }
}

// A transaction that only reads holds no write lock: another session
// writes meanwhile (a write transaction would make it wait out its time-out).
TEST_F(Session, AReadTransactionLetsOtherSessionsWrite) {
    auto timed = options();
    timed.statementTimeoutMilliseconds = 200;
    db::Ostrel_QueryFromDB reader(mox::currentThreadId(), timed);
    db::Ostrel_QueryFromDB writer(mox::currentThreadId(), timed);
    mox::String_T errorText = "0";
    const char* tag = "\t [Test] %s";
    ASSERT_TRUE(reader.Run(errorText, tag, "CREATE TABLE t (a TEXT)", {}));
    struct Case {
        db::Ostrel_QueryFromDB::Access access;
        bool othersWrite;
    } cases[] = {{db::Ostrel_QueryFromDB::Access::Read, true},
                 {db::Ostrel_QueryFromDB::Access::Write, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.othersWrite);
        ASSERT_TRUE(reader.BeginTransaction(errorText, tag, c.access));
        int rows = 0;
        ASSERT_TRUE(reader.ReadRows(errorText, tag, "SELECT a FROM t", {},
                                    [&](const db::DbRow&) { ++rows; }));
        LogRecorder log;
        EXPECT_EQ(c.othersWrite, writer.Run(errorText, tag, "INSERT INTO t (a) VALUES (?)", {"x"}));
        EXPECT_TRUE(reader.CommitTransaction(errorText, tag));
    }
}

TEST_F(Session, LockHeldElsewhereFailsTheStatementAfterTheTimeOut) {
    auto timed = options();
    timed.statementTimeoutMilliseconds = 200;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), timed);
    mox::String_T errorText = "0";
    ASSERT_TRUE(db.Run(errorText, "\t [Test] %s", "CREATE TABLE t (a TEXT)", {}));
    db::AdoDatabase holder(mox::currentThreadId());
    ASSERT_TRUE(holder.open("Provider=SQLite;Data Source=" + dir_.file("k.db")));
    holder.executeScript("BEGIN EXCLUSIVE");
    LogRecorder log;
    EXPECT_FALSE(db.Run(errorText, "\t [Test] %s", "INSERT INTO t (a) VALUES (?)", {"x"}));
    EXPECT_NE(std::string::npos, std::string(errorText).find("database is locked")) << errorText;
    EXPECT_EQ(2u, log.errors().size());  // the one attempt, then the tagged line
    holder.executeScript("ROLLBACK");
    EXPECT_TRUE(db.Run(errorText, "\t [Test] %s", "INSERT INTO t (a) VALUES (?)", {"x"}));
}

// Commits sync a write-ahead log rather than a rollback journal, and a
// reader elsewhere does not wait for the server's open transaction.
TEST_F(Session, SqliteFileIsInWriteAheadLoggingWithFullSync) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    mox::String_T errorText;
    const struct {
        const char* pragma;
        const char* column;
        const char* expected;
    } pragmas[] = {{"PRAGMA journal_mode", "journal_mode", "wal"},
                   {"PRAGMA synchronous", "synchronous", "2"}};
    for (const auto& [pragma, column, expected] : pragmas) {
        db::AdoRecordset rs;
        db.execute(errorText, pragma, rs);
        ASSERT_FALSE(rs.isEof()) << pragma;
        mox::String_T value;
        rs.getFieldValue(column, value);
        EXPECT_EQ(expected, value) << pragma;
        rs.close();
    }
}

// The memory map the host asks for, and none when it asks for none.
TEST_F(Session, SqliteFileIsReadThroughTheMemoryMapAskedFor) {
    for (const uint32_t bytes : {0u, 1048576u}) {
        auto mapped = options();
        mapped.sqliteMapBytes = bytes;
        db::Ostrel_QueryFromDB db(mox::currentThreadId(), mapped);
        mox::String_T errorText;
        db::AdoRecordset rs;
        db.execute(errorText, "PRAGMA mmap_size", rs);
        ASSERT_FALSE(rs.isEof());
        mox::String_T value;
        rs.getFieldValue("mmap_size", value);
        EXPECT_EQ(std::to_string(bytes), value);
        rs.close();
    }
}

TEST_F(Session, SuccessLeavesTheErrorTextAlone) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    mox::String_T errorText = "0";
    db::AdoRecordset rs;
    EXPECT_NO_THROW(db.execute(errorText, "SELECT 1 AS one", rs));
    rs.close();
    EXPECT_EQ("0", errorText);
}

TEST_F(Session, MissingDatabaseEndsWithConnectFailure) {
    dbtest::writeFile(dir_.file("Ostrel.udl"), "[oledb]\nProvider=SQLite;Data Source=gone.db\n");
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    LogRecorder log;
    mox::String_T errorText = "0";
    db::AdoRecordset rs;
    try {
        db.execute(errorText, "SELECT 1", rs);
        FAIL();
    } catch (const mox::Exception& e) {
        EXPECT_STREQ("数据库连接失败", e.what());
    }
    EXPECT_EQ("0", errorText);
    ASSERT_EQ(1u, log.errors().size());
    EXPECT_EQ(
        0u, log.errors()[0].find("_Connection.Open(File Name=" + dir_.file("Ostrel.udl") + "): "));
    // The server never creates the database file.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("gone.db")));
}

TEST_F(Session, TickReopensOncePerIntervalAcrossTheClockWrap) {
    dbtest::writeFile(dir_.file("Ostrel.udl"), "Provider=Jet");  // never opens
    uint32_t now = 0;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options(), [&] { return now; });
    LogRecorder log;
    auto opens = [&] { return log.errorsStartingWith("_Connection.Open("); };
    // The default interval is 60000 ms; the last attempt counts from the
    // clock value after it.
    struct Step {
        uint32_t now;
        int opensSoFar;
    };
    const Step steps[] = {
        {59999, 0},                 // first tick: 0 + 60000 not yet reached
        {0xFFFF0000u, 1},           // attempt
        {0xFFFF0000u + 59999u, 1},  // one short of the interval
        {0xFFFF0000u + 60000u, 2},  // wrapped to 0x0000EA60: attempt
        {0xFFFF0000u + 119999u, 2},
        {0xFFFF0000u + 120000u, 3},
    };
    for (const auto& s : steps) {
        now = s.now;
        db.tick();
        EXPECT_EQ(s.opensSoFar, opens()) << "at " << s.now;
        EXPECT_EQ(static_cast<uint64_t>(s.opensSoFar), db.stats().failedOpens) << "at " << s.now;
    }
    EXPECT_EQ(0u, db.stats().opens);
    EXPECT_FALSE(db.knownOpen());
    int startLines = 0;
    for (const auto& l : log.lines()) {
        startLines += l.text == "服务器启动读取库存信息 --- 正在读取";
        startLines += l.text == "服务器启动读取库存信息 --- 读取成功！";
    }
    EXPECT_EQ(2, startLines);  // once, on the first tick, although the open failed
}

TEST_F(Session, HealthyTicksMoveTheReconnectTime) {
    uint32_t now = 100000;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options(), [&] { return now; });
    db.tick();  // opens
    EXPECT_FALSE(db.isInvalid());
    now = 500000;
    db.tick();
    EXPECT_FALSE(db.isInvalid());
    EXPECT_TRUE(db.knownOpen());
    // The first open is no reconnect.
    EXPECT_EQ(1u, db.stats().opens);
    EXPECT_EQ(0u, db.stats().reconnects);
    EXPECT_EQ(0u, db.stats().failedOpens);
}

TEST_F(Session, ReadPatternSkipsNullsTrimsAndReportsFailures) {
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options());
    mox::String_T errorText = "0";
    ASSERT_TRUE(db.Run(errorText, "\t [Test] %s", "CREATE TABLE t (a TEXT, b INTEGER)", {}));
    ASSERT_TRUE(db.Run(errorText, "\t [Test] %s", "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)",
                       {"  padded\t", 7LL, db::DbValue{}, "12abc"}));
    std::vector<std::pair<std::string, int>> rows;
    ASSERT_TRUE(db.ReadRows(errorText, "\t [Test] %s", "SELECT a, b FROM t ORDER BY rowid", {},
                            [&](const db::DbRow& row) {
                                mox::String_T a = "default";
                                row.get("a", a);
                                rows.emplace_back(a, row.integer("B", -1));
                            }));
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"padded", 7}, {"default", 12}}), rows);
    EXPECT_EQ("0", errorText);

    LogRecorder log;
    EXPECT_FALSE(db.ReadRows(errorText, "\t [Test] %s", "SELECT a FROM nowhere", {},
                             [](const db::DbRow&) {}));
    auto errors = log.errors();
    ASSERT_EQ(2u, errors.size());  // the one attempt, then the tagged line
    EXPECT_EQ("\t [Test] " + errors[0], errors[1]);
    // The error text a client gets names no statement.
    EXPECT_EQ("SQL logic error: no such table: nowhere", errorText);
}

TEST_F(Session, ReadPatternStopVariant) {
    dbtest::writeFile(dir_.file("Ostrel.udl"), "Provider=SQLite;Data Source=gone.db");
    uint32_t now = 5000;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options(), [&] { return now; });
    LogRecorder log;
    mox::String_T errorText = "0";
    bool called = false;
    EXPECT_FALSE(db.ReadRows(
        errorText, "\t [Test] %s", "SELECT 1 AS a", {}, [&](const db::DbRow&) { called = true; },
        db::Ostrel_QueryFromDB::OnInvalid::Stop));
    EXPECT_FALSE(called);
    EXPECT_EQ("数据库连接失败", errorText);
    // The request tried to reopen first.
    auto errors = log.errors();
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind("_Connection.Open(File Name=", 0)) << errors[0];
    EXPECT_EQ("数据库连接失败", errors[1]);

    // Carrying on within the second: no new attempt, and the caller still
    // learns that nothing ran.
    log.clear();
    now += 999;
    errorText = "0";
    EXPECT_FALSE(db.Run(errorText, "\t [Test] %s", "DELETE FROM t", {}));
    EXPECT_EQ("数据库连接失败", errorText);
    EXPECT_FALSE(log.contains("_Connection.Open"));
}

TEST_F(Session, RequestsReopenAtOnceButAtMostOnceASecond) {
    std::string udl = dir_.file("Ostrel.udl");
    dbtest::writeFile(udl, "Provider=SQLite;Data Source=gone.db");
    uint32_t now = 5000;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), options(), [&] { return now; });
    LogRecorder log;
    auto opens = [&] { return log.errorsStartingWith("_Connection.Open("); };
    struct Step {
        uint32_t advance;
        bool databaseBack;
        bool ready;
        int opensSoFar;
    };
    const Step steps[] = {
        {0, false, false, 1},    // the first request tries at once
        {500, false, false, 1},  // within the second: no attempt
        {499, true, false, 1},   // back, but still within the second
        {1, true, true, 1},      // a second after the last attempt: served
        {0, true, true, 1},
    };
    for (const auto& s : steps) {
        now += s.advance;
        if (s.databaseBack)
            dbtest::writeFile(udl, "Provider=SQLite;Data Source=k.db");
        EXPECT_EQ(s.ready, db.EnsureOpen()) << "at " << now;
        EXPECT_EQ(s.opensSoFar, opens()) << "at " << now;
    }
}

}  // namespace
