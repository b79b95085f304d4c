// Two sessions of one process on one SQLite file: a writer that asked for
// the write lock while another held it goes before that one's next write,
// instead of sleeping in SQLite's busy handler while the other takes the
// lock again and again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DbTestSupport.h"
#include "db/Ado.h"
#include "mox/Utility.h"

namespace {

using namespace std::chrono_literals;

int Exec(db::AdoDatabase& db, const std::string& sql) {
    db::AdoRecordset rs;
    const int n = db.execute(sql, rs, {});
    rs.close();
    return n;
}

// A new file with a table t, opened by the first session; the second opens
// link on a thread of its own.
class SqliteWriteTurn : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir.file("turn.db");
        dbtest::writeFile(path, "");
        link = "Provider=SQLite;Data Source=" + path;
        ASSERT_TRUE(first.open(link));
        Exec(first, "CREATE TABLE t (n INTEGER)");
    }

    dbtest::TempDir dir;
    std::string link;
    db::AdoDatabase first{mox::currentThreadId()};
};

TEST_F(SqliteWriteTurn, AWaitingWriterGoesBeforeTheHoldersNextTransaction) {
    Exec(first, "BEGIN");
    Exec(first, "INSERT INTO t VALUES (1)");
    std::atomic<bool> secondDone{false};
    std::thread waiter([&] {
        db::AdoDatabase second(mox::currentThreadId());
        if (second.open(link))
            Exec(second, "INSERT INTO t VALUES (2)");
        secondDone = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondDone.load());  // the first holds the write lock
    Exec(first, "COMMIT");
    // At once the next transaction, as an import's next batch.
    Exec(first, "BEGIN");
    Exec(first, "INSERT INTO t VALUES (3)");
    std::this_thread::sleep_for(50ms);
    Exec(first, "COMMIT");
    waiter.join();

    db::AdoRecordset rs;
    first.execute("SELECT n FROM t ORDER BY rowid", rs, {});
    std::vector<std::string> order;
    for (rs.moveFirst(); !rs.isEof(); rs.moveNext()) {
        mox::String_T n;
        rs.getFieldValue("n", n);
        order.push_back(n);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
}

// The holder of the write lock learns that another session waits for it,
// so that a long writer (an import) can commit early and let it go first.
TEST_F(SqliteWriteTurn, TheHolderSeesAWriterWaiting) {
    EXPECT_FALSE(first.othersWaitToWrite());  // holds nothing

    Exec(first, "BEGIN");
    Exec(first, "INSERT INTO t VALUES (1)");
    EXPECT_FALSE(first.othersWaitToWrite());  // nobody waits yet
    std::thread waiter([&] {
        db::AdoDatabase second(mox::currentThreadId());
        if (second.open(link))
            Exec(second, "INSERT INTO t VALUES (2)");
    });
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (!first.othersWaitToWrite() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(first.othersWaitToWrite());
    Exec(first, "COMMIT");
    waiter.join();
    EXPECT_FALSE(first.othersWaitToWrite());

    db::AdoRecordset rs;
    first.execute("SELECT count(*) AS n FROM t", rs, {});
    mox::String_T n;
    rs.getFieldValue("n", n);
    EXPECT_EQ(n, "2");
}

}  // namespace
