// The session against a real PostgreSQL: which broken connections earn a
// reconnect and a second run (never a change whose outcome is unknown), data
// errors without a reconnect, the statement time-out, and a stopped server
// that ends in "数据库连接失败" until a request finds it back.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DbTestSupport.h"
#include "TcpProxy.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Utility.h"

namespace {

using dbtest::LogRecorder;
using dbtest::TempDir;

// Points the session's work directory at a data-link file for initString.
class WorkDir {
public:
    explicit WorkDir(const std::string& initString) {
        dbtest::writeFile(dir_.file("Ostrel.udl"), dbtest::utf16leDataLink(initString));
        setenv("KORVANE_WORKDIR", dir_.path().c_str(), 1);
    }
    ~WorkDir() { unsetenv("KORVANE_WORKDIR"); }
    // Its data-link file and the shipped reconnect interval.
    db::Ostrel_QueryFromDB::Options options() const { return {dir_.file("Ostrel.udl"), 60000}; }

private:
    TempDir dir_;
};

std::string firstValue(db::Ostrel_QueryFromDB& db, const std::string& sql, const char* column) {
    mox::String_T errorText, value;
    db.ReadRows(errorText, "\t [Test] %s", sql, {},
                [&](const db::DbRow& row) { row.get(column, value); });
    return value;
}

// Runs statements on a connection of its own, beside the session under test.
class Observer {
public:
    Observer() : db_(mox::currentThreadId()) { ok_ = db_.open(dbtest::pgInitString()); }
    bool ok() const { return ok_; }
    std::string value(const std::string& sql, const db::DbParams& params = {}) {
        db::AdoRecordset rs;
        db_.execute(sql, rs, params);
        mox::String_T v;
        try {
            if (!rs.isEof())
                rs.getFieldValue("v", v);
        } catch (const mox::Exception&) {
            // a statement without rows
        }
        rs.close();
        return v;
    }
    // Ends the server session pid and waits until it is gone, so that its
    // client finds the connection closed before it sends anything.
    void terminate(const std::string& pid) {
        value("SELECT pg_terminate_backend(CAST(? AS INTEGER)) AS v", {pid});
        for (int i = 0; i < 500; ++i) {
            if (value("SELECT count(*) AS v FROM pg_stat_activity WHERE pid = CAST(? AS INTEGER)",
                      {pid}) == "0")
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    db::AdoDatabase db_;
    bool ok_ = false;
};

// A session whose connection runs through a proxy, a table of this process
// and an observer on a connection of its own.
class ProxiedSession : public ::testing::Test {
protected:
    void SetUp() override {
        KORVANE_REQUIRE_PG();
        ASSERT_TRUE(observer_.ok());
        proxy_ = std::make_unique<dbtest::TcpProxy>(std::atoi(dbtest::env("PGPORT").c_str()));
        work_ = std::make_unique<WorkDir>(
            "Provider=PostgreSQL;Data Source=127.0.0.1:" + std::to_string(proxy_->port()) +
            ";Initial Catalog=" + dbtest::env("PGDATABASE") + ";User ID=" + dbtest::env("PGUSER"));
        table_ = "reconnect_" + std::to_string(getpid());
        observer_.value("DROP TABLE IF EXISTS " + table_);
        observer_.value("CREATE TABLE " + table_ + " (a VARCHAR(40) PRIMARY KEY)");
        // Each reading a second later: every request may reopen.
        db_ = std::make_unique<db::Ostrel_QueryFromDB>(mox::currentThreadId(), work_->options(),
                                                       [this] { return now_ += 1000; });
    }
    void TearDown() override {
        if (observer_.ok())
            observer_.value("DROP TABLE IF EXISTS " + table_);
    }

    std::string pid() { return firstValue(*db_, "SELECT pg_backend_pid() AS pid", "pid"); }
    std::string count(const std::string& a) {
        return observer_.value("SELECT count(*) AS v FROM " + table_ + " WHERE a = ?", {a});
    }
    // Runs sql through the session; the failure's message, "" on success.
    std::string run(const std::string& sql, const db::DbParams& params = {}) {
        mox::String_T errorText = "0";
        db::AdoRecordset rs;
        try {
            db_->execute(errorText, sql, rs, params);
            rs.close();
            EXPECT_EQ("0", errorText);
            return "";
        } catch (const mox::Exception& e) {
            // The client sees the database's message only; the log keeps the statement.
            EXPECT_EQ(errorText, db::ClientErrorText(e));
            return e.message();
        }
    }

    Observer observer_;
    std::unique_ptr<dbtest::TcpProxy> proxy_;
    std::unique_ptr<WorkDir> work_;
    std::string table_;
    uint32_t now_ = 1000000;
    std::unique_ptr<db::Ostrel_QueryFromDB> db_;
};

TEST_F(ProxiedSession, OnlyWhatCannotHaveTakenEffectRunsAgain_pg) {
    enum class Break { EndedWhileIdle, CutAfterTheAnswer };
    struct Case {
        const char* what;
        bool write;
        Break how;
        bool succeeds;
    };
    const Case cases[] = {
        {"read, session ended while idle", false, Break::EndedWhileIdle, true},
        {"write, session ended while idle", true, Break::EndedWhileIdle, true},
        {"read, connection cut after the answer", false, Break::CutAfterTheAnswer, true},
        {"write, connection cut after the commit", true, Break::CutAfterTheAnswer, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string mark = "mark-" + std::to_string(++n);
        std::string sql = c.write ? "INSERT INTO " + table_ + " (a) VALUES ('" + mark + "')"
                                  : "SELECT '" + mark + "' AS m";
        std::string before = pid();
        ASSERT_FALSE(before.empty());
        if (c.how == Break::EndedWhileIdle)
            observer_.terminate(before);
        else
            proxy_->cutAnswerContaining(c.write ? "INSERT 0 1" : mark);

        LogRecorder log;
        std::string failure = run(sql);
        EXPECT_EQ(c.succeeds, failure.empty()) << failure;
        if (!c.succeeds) {
            EXPECT_EQ(0u, failure.rfind("_Connection.Execute('" + sql + "'): ", 0)) << failure;
        }
        // One failed attempt is logged either way.
        auto errors = log.errors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(0u, errors[0].rfind("_Connection.Execute('" + sql + "'): ", 0)) << errors[0];
        if (c.write) {
            EXPECT_EQ("1", count(mark));  // stored once, never twice
        }
        // The next statement has a working connection again.
        EXPECT_NE(before, pid());
    }
}

TEST_F(ProxiedSession, InsideATransactionALostConnectionIsNotReopened_pg) {
    mox::String_T errorText = "0";
    const char* tag = "\t [Test] %s";
    const std::string insert = "INSERT INTO " + table_ + " (a) VALUES (?)";
    std::string before = pid();
    ASSERT_TRUE(db_->BeginTransaction(errorText, tag));
    ASSERT_TRUE(db_->Run(errorText, tag, insert, {"first"}));
    observer_.terminate(before);
    // On a new connection the second insert would be stored on its own.
    EXPECT_FALSE(db_->Run(errorText, tag, insert, {"second"}));
    EXPECT_FALSE(db_->CommitTransaction(errorText, tag));
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ("0", count("first"));
    EXPECT_EQ("0", count("second"));
    EXPECT_NE(before, pid());  // the next statement reconnects
}

TEST_F(ProxiedSession, DataErrorIsLoggedOnceWithoutAReconnect_pg) {
    ASSERT_EQ("", run("INSERT INTO " + table_ + " (a) VALUES ('same')"));
    std::string before = pid();
    LogRecorder log;
    std::string failure = run("INSERT INTO " + table_ + " (a) VALUES ('same')");
    EXPECT_NE(std::string::npos, failure.find("PGRES_FATAL_ERROR 23505: ")) << failure;
    EXPECT_EQ(std::vector<std::string>{failure}, log.errors());
    EXPECT_EQ(before, pid());
    EXPECT_FALSE(log.contains("_Connection.Open"));
}

TEST_F(ProxiedSession, StatementTimeOutFailsTheStatementNotTheConnection_pg) {
    db_->setStatementTimeout(200);
    std::string before = pid();
    std::string failure = run("SELECT pg_sleep(5) AS slept");
    EXPECT_NE(std::string::npos, failure.find("57014")) << failure;
    EXPECT_EQ(before, pid());
}

TEST_F(ProxiedSession, SilentServerIsGivenUpAfterTheTimeOut_pg) {
    db_->setStatementTimeout(300);
    // Prepared while the server still answers: what follows is the insert
    // itself going unanswered.
    const std::string insert = "INSERT INTO " + table_ + " (a) VALUES (?)";
    ASSERT_EQ("", run(insert, {"before"}));
    proxy_->freezeOpenConnections();
    LogRecorder log;
    auto started = std::chrono::steady_clock::now();
    std::string failure = run(insert, {"silent"});
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_NE(std::string::npos, failure.find("no answer from the server within")) << failure;
    // A safety net against waiting forever, not a measurement.
    EXPECT_LT(waited, std::chrono::seconds(10));
    // Not run again on a new connection: it may have reached the server.
    EXPECT_EQ(1u, log.errors().size());
    EXPECT_EQ("0", count("silent"));
    // A read after it opens a new connection and works.
    EXPECT_FALSE(pid().empty());
}

// A cluster of this test alone, so stopping it disturbs no other test.
class PrivateCluster {
public:
    PrivateCluster() {
        std::string bin = dbtest::env("KORVANE_PG_BIN");
        if (bin.empty())
            bin = "/usr/lib/postgresql/15/bin";
        bin_ = bin;
        if (geteuid() == 0) {
            runAs_ = "runuser -u postgres -- ";
            run("chown postgres: " + dir_.path());
        }
        port_ = 20000 + getpid() % 20000;
        ok_ = run(runAs_ + bin_ + "/initdb -D " + dir_.file("data") +
                  " -A trust -E UTF8 --locale=C.UTF-8 -U korvane >/dev/null 2>&1") &&
              start();
    }
    ~PrivateCluster() { stop(); }

    bool ok() const { return ok_; }
    bool start() {
        return run(runAs_ + bin_ + "/pg_ctl -D " + dir_.file("data") + " -l " + dir_.file("log") +
                   " -w -s -o \"-k " + dir_.path() + " -p " + std::to_string(port_) +
                   " -c listen_addresses=''\" start");
    }
    void stop() {
        run(runAs_ + bin_ + "/pg_ctl -D " + dir_.file("data") +
            " -m immediate -w -s stop >/dev/null 2>&1");
    }
    std::string initString() const {
        return "Provider=PostgreSQL;Data Source=" + dir_.path() +
               ";Initial Catalog=postgres;User ID=korvane;Extended Properties=\"port=" +
               std::to_string(port_) + "\"";
    }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    TempDir dir_;
    std::string bin_, runAs_;
    int port_ = 0;
    bool ok_ = false;
};

TEST(Reconnect, StoppedServerEndsWithConnectFailure_pg) {
    KORVANE_REQUIRE_PG();
    PrivateCluster cluster;
    ASSERT_TRUE(cluster.ok()) << "private cluster did not start";
    WorkDir work(cluster.initString());
    uint32_t now = 1000000;
    db::Ostrel_QueryFromDB db(mox::currentThreadId(), work.options(), [&] { return now; });
    db.tick();
    ASSERT_FALSE(db.isInvalid());
    EXPECT_EQ("1", firstValue(db, "SELECT 1 AS one", "one"));

    cluster.stop();
    LogRecorder log;
    mox::String_T errorText = "0";
    db::AdoRecordset rs;
    try {
        db.execute(errorText, "SELECT 1 AS one", rs);
        FAIL() << "the server is down";
    } catch (const mox::Exception& e) {
        EXPECT_STREQ("数据库连接失败", e.what());
    }
    // One failed attempt, then the failed reopen.
    auto errors = log.errors();
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind("_Connection.Execute('SELECT 1 AS one'): ", 0));
    EXPECT_EQ(0u, errors[1].rfind("_Connection.Open(File Name=", 0));

    // Back up: a request a second after the last attempt reopens at once;
    // the tick alone would wait for ReattemptTime.
    ASSERT_TRUE(cluster.start());
    log.clear();
    now += 1;
    db.tick();
    EXPECT_TRUE(db.isInvalid());
    EXPECT_FALSE(db.EnsureOpen());  // within the second of the last attempt
    EXPECT_FALSE(log.contains("_Connection.Open"));
    EXPECT_FALSE(db.knownOpen());
    EXPECT_EQ(1u, db.stats().failedOpens);
    now += 999;
    EXPECT_TRUE(db.EnsureOpen());
    EXPECT_EQ("1", firstValue(db, "SELECT 1 AS one", "one"));
    // What the status page shows: two opens, the second a reconnect.
    EXPECT_TRUE(db.knownOpen());
    EXPECT_EQ(2u, db.stats().opens);
    EXPECT_EQ(1u, db.stats().reconnects);
}

}  // namespace
