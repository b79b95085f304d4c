#pragma once
// The few places where the statements of the three database servers differ.
// Everything else is written once in SQL that all three accept.
//
// Immutable; the objects returned by dialectFor live for the whole process and
// may be used from any thread.

#include <string>
#include <string_view>

namespace db {

enum class Flavor { SQLite, PostgreSQL, SqlServer };

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Flavor flavor() const = 0;
    virtual const char* name() const = 0;

    // Row limit: "SELECT " + limitPrefix(n) + "... " + limitSuffix(n).
    // One of the two is empty ("TOP n " on SQL Server, " LIMIT n" elsewhere).
    virtual std::string limitPrefix(int n) const = 0;
    virtual std::string limitSuffix(int n) const = 0;
    // "SELECT <columns...>" with at most n rows; selectTail is what follows
    // "SELECT " (columns, FROM, WHERE, ORDER BY).
    std::string limitSelect(int n, std::string_view selectTail) const;

    // The database server's current local date-time.
    virtual std::string now() const = 0;
    // Start (inclusive) and end (exclusive) of last week's window relative to
    // the date-time expression at: the Monday-to-Sunday week before the one
    // containing at, and on a Sunday the week ending that day.
    virtual std::string lastWeekStart(const std::string& at) const = 0;
    virtual std::string lastWeekEnd(const std::string& at) const = 0;
    // "<column> >= start AND <column> < end" for the current date-time.
    std::string lastWeekCondition(std::string_view column) const;

    // A table of the named schema: "dbo.MSG_SENDGOODS" on SQL Server, the bare
    // name on SQLite and PostgreSQL (their schema files create no schema).
    virtual std::string table(std::string_view schema, std::string_view name) const = 0;

    // Column definition of an id the database assigns on insert.
    virtual std::string identityColumn() const = 0;
    // Expression giving the id assigned by the last insert of this session.
    virtual std::string lastInsertId() const = 0;

    // The statement that opens a transaction; COMMIT and ROLLBACK end it on
    // all three. SQLite's takes the write lock at once: a transaction that
    // read first could not take it later once another connection had
    // written meanwhile.
    virtual const char* beginTransaction() const = 0;
    // The statement that opens a transaction that only reads: on SQLite it
    // takes no write lock (and no write turn), so the other sessions write
    // on meanwhile, and its reads share one look at the file instead of
    // taking one each.
    virtual const char* beginReadTransaction() const { return beginTransaction(); }
};

const Dialect& dialectFor(Flavor flavor);

}  // namespace db
