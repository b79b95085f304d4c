// Which failed statements may run a second time: never one whose change may
// already have been applied.

#include <gtest/gtest.h>

#include "db/Retry.h"

namespace {

// The check leans towards "changes": a statement counts as a read when a read keyword comes first,
// after blanks, brackets and closed comments. A leading WITH counts as a change, since a DELETE
// can sit inside it. Text with no first word, empty or all comment, counts as a change too.
TEST(Retry, OnlyReadsCountAsUnchanging) {
    struct Case {
        const char* sql;
        bool changes;
    };
    const Case cases[] = {
        {"SELECT * FROM t", false},
        {"  select a FROM t WHERE b = ?", false},
        {"(SELECT 1) UNION (SELECT 2)", false},
        {"-- note\n/* more */ SELECT 1", false},
        {"VALUES (1)", false},
        {"INSERT INTO t VALUES (?)", true},
        {"UPDATE t SET a = ?", true},
        {"DELETE FROM t", true},
        {"WITH x AS (DELETE FROM t RETURNING *) SELECT * FROM x", true},
        {"SELECTED_ROWS()", true},  // not the word SELECT
        {"", true},
        {"/* unclosed", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.changes, db::changesData(c.sql)) << c.sql;
}

TEST(Retry, ALostChangeIsNeverRunAgain) {
    struct Case {
        db::Failure failure;
        const char* sql;
        bool again;
    };
    // Just the Lost rows depend on the SQL. A Statement failure would fail the same way again, and
    // NotSent means the server never saw the text, so even an INSERT may repeat.
    const Case cases[] = {
        {db::Failure::Statement, "SELECT 1", false},
        {db::Failure::Statement, "INSERT INTO t VALUES (1)", false},
        {db::Failure::NotSent, "SELECT 1", true},
        {db::Failure::NotSent, "INSERT INTO t VALUES (1)", true},
        {db::Failure::Lost, "SELECT 1", true},
        {db::Failure::Lost, "INSERT INTO t VALUES (1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.again, db::mayRunAgain(c.failure, c.sql))
            << c.sql << " failure " << static_cast<int>(c.failure);
}

}  // namespace
