// The session against a real PostgreSQL: a killed server session is replaced
// on the second attempt; a stopped server ends in "数据库连接失败".

#include <unistd.h>

#include <cstdlib>

#include "DbTestSupport.h"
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
    Ostrel_QueryFromDB::Options options() const { return {dir_.file("Ostrel.udl"), 60000}; }

private:
    TempDir dir_;
};

std::string firstValue(Ostrel_QueryFromDB& db, const std::string& sql, const char* column) {
    mox::String_T errorText, value;
    db.ReadRows(errorText, "\t [Test] %s", sql, {},
                [&](const DbRow& row) { row.get(column, value); });
    return value;
}

TEST(Reconnect, KilledSessionIsReplacedOnTheSecondAttempt_pg) {
    KORVANE_REQUIRE_PG();
    WorkDir work(dbtest::pgInitString());
    Ostrel_QueryFromDB db(mox::currentThreadId(), work.options());
    std::string pid = firstValue(db, "SELECT pg_backend_pid() AS pid", "pid");
    ASSERT_FALSE(pid.empty());

    mox::AdoDatabase killer(mox::currentThreadId());
    ASSERT_TRUE(killer.open(dbtest::pgInitString()));
    mox::AdoRecordset rs;
    killer.execute("SELECT pg_terminate_backend(CAST(? AS INTEGER)) AS done", rs, {pid});
    rs.close();

    LogRecorder log;
    mox::String_T errorText = "0";
    mox::AdoRecordset result;
    ASSERT_NO_THROW(db.execute(errorText, "SELECT pg_backend_pid() AS pid", result));
    ASSERT_FALSE(result.isEof());
    mox::String_T newPid;
    result.getFieldValue("pid", newPid);
    EXPECT_NE(pid, newPid);
    result.close();
    auto errors = log.errors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind("_Connection.Execute('SELECT pg_backend_pid() AS pid'): ", 0))
        << errors[0];
    EXPECT_EQ(errors[0], errorText);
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
    Ostrel_QueryFromDB db(mox::currentThreadId(), work.options(), [&] { return now; });
    db.tick();
    ASSERT_FALSE(db.isInvalid());
    EXPECT_EQ("1", firstValue(db, "SELECT 1 AS one", "one"));

    cluster.stop();
    LogRecorder log;
    mox::String_T errorText = "0";
    mox::AdoRecordset rs;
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

    // Back up: the tick reconnects only once the interval has passed.
    ASSERT_TRUE(cluster.start());
    log.clear();
    now += 1;
    db.tick();
    EXPECT_TRUE(db.isInvalid());
    now += 60000;
    db.tick();
    EXPECT_FALSE(db.isInvalid());
    EXPECT_EQ("1", firstValue(db, "SELECT 1 AS one", "one"));
}

}  // namespace
