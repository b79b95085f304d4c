#pragma once
// The connection and row-set classes every handler uses. A statement is text
// with "?" placeholders plus bound values; the driver chosen by the data-link
// file binds them its own way. Values are read back as text.
//
// Contract (see db/Driver.h for the driver side):
//  - All operations run on the bound thread only.
//  - Failures raise mox::Exception with the texts documented in docs/database.md.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mox/Exception.h"
#include "mox/String.h"

namespace db {
enum class Failure;
class Driver;
class Connection;
class ResultSet;
class Dialect;

// A bound value: NULL, an integer, a floating value or a text.
using DbValue = std::variant<std::monostate, long long, double, std::string>;
using DbParams = std::vector<DbValue>;

class AdoRecordset {
public:
    AdoRecordset();
    ~AdoRecordset();
    AdoRecordset(AdoRecordset&&) noexcept;
    AdoRecordset& operator=(AdoRecordset&&) noexcept;

    bool isEof();
    std::size_t recordCount();
    void moveFirst();
    void moveNext();
    // True when the column of the current row is NULL or empty.
    bool isNilFieldValue(const char* column);
    // The column of the current row as text; raises on NULL. Column names
    // compare without case.
    void getFieldValue(const char* column, mox::String_T& value);
    void close();

    // Reads by column index, for callers that read many rows: the index is
    // looked up once per result with fieldIndex. fieldText gives the text
    // itself, without a copy, and false when the column is NULL; the view
    // lasts until the record set moves or closes. column names the column
    // in a failure message.
    std::size_t fieldIndex(const char* column);
    bool fieldText(std::size_t index, const char* column, std::string_view& text);

    // The result as one text, and whether it is still the same one
    // (db::ResultSet::contentInto, hasContent).
    void contentInto(std::string& out);
    bool hasContent(std::string_view content);

    // Used by AdoDatabase::execute.
    void reset(std::unique_ptr<db::ResultSet> rows);

private:
    std::unique_ptr<db::ResultSet> rows_;
};

// A statement the database refused. what() names the statement for the log;
// databaseMessage() is the database's own text alone, the only part that may
// reach a client.
class DbStatementError : public mox::Exception {
public:
    DbStatementError(const std::string& message, std::string databaseMessage)
        : Exception(message), databaseMessage_(std::move(databaseMessage)) {}
    const std::string& databaseMessage() const { return databaseMessage_; }

private:
    std::string databaseMessage_;
};

// The text of e that a reply may carry: never a statement.
inline std::string ClientErrorText(const mox::Exception& e) {
    if (const auto* statement = dynamic_cast<const DbStatementError*>(&e))
        return statement->databaseMessage();
    return e.message();
}

class AdoDatabase {
public:
    // boundThreadId: the only thread allowed to use the connection; 0 binds
    // none and makes every operation refuse.
    explicit AdoDatabase(uint32_t boundThreadId);
    virtual ~AdoDatabase();

    // connectionText: "File Name=<path of a data-link file>", or an init
    // string itself (tools and tests), whose relative SQLite file is taken
    // from the current directory.
    bool open(const mox::String_T& connectionText);
    static constexpr const char* kInitStringBase = ".";
    void close();
    bool isInvalid();
    // Whether the connection was usable when last seen, without asking the
    // server (isInvalid may run a probe statement).
    bool knownOpen() const { return !invalid_ && connection_ != nullptr; }
    // Runs sql with params bound to its "?" placeholders. rs receives the row
    // set (a closed one for statements without rows). Returns rows affected.
    int execute(const mox::String_T& sql, AdoRecordset& rs, const DbParams& params = {});

    // Several constant statements at once (schema files of the database
    // tool); never for statements that carry outside values.
    void executeScript(const mox::String_T& script);

    // How the last failed execute left the connection.
    db::Failure lastFailure() const { return lastFailure_; }

    // Longest a statement may take, in ms (0, until this is called: no
    // limit); applies from the next open.
    void setStatementTimeout(unsigned milliseconds) { statementTimeoutMs_ = milliseconds; }
    // The zone names a PostgreSQL session tries for its date-times, best
    // first (db::ConnectionSpec::sessionTimeZones); applies from the next open.
    void setSessionTimeZones(std::vector<std::string> names) {
        sessionTimeZones_ = std::move(names);
    }
    // SQLite: longest a write waits for another writer, in ms (0: the
    // statement time-out); applies from the next open.
    void setBusyTimeout(unsigned milliseconds) { busyTimeoutMs_ = milliseconds; }
    // SQLite: bytes of the file read through a memory map (0: none);
    // applies from the next open.
    void setSqliteMapBytes(unsigned bytes) { sqliteMapBytes_ = bytes; }

    // The SQL dialect of the last open connection; before the first open the
    // one the data-link file names (SQLite's when unknown).
    const db::Dialect& dialect() const;
    // In a transaction that has written: another session of this process
    // waits to write (db::Connection::othersWaitToWrite).
    bool othersWaitToWrite() const;
    // How the last open reached, or tried to reach, the database
    // (db/DriverText.h); empty before the first open.
    const std::string& driverText() const { return driverText_; }

protected:
    uint32_t boundThreadId() const { return boundThreadId_; }
    // Dialect to report until a connection is open.
    void setExpectedDialect(const db::Dialect& dialect);

private:
    bool checkThread(const char* what);

    mox::String_T connectionTextInUse_;
    std::unique_ptr<db::Connection> connection_;
    bool probeArmed_ = false;
    bool invalid_ = true;
    uint32_t boundThreadId_;
    const db::Dialect* dialect_;
    std::vector<std::string> secrets_;  // never part of a message
    db::Failure lastFailure_{};
    unsigned statementTimeoutMs_ = 0;
    std::vector<std::string> sessionTimeZones_;
    std::string driverText_;
    unsigned busyTimeoutMs_ = 0;
    unsigned sqliteMapBytes_ = 0;
};

}  // namespace db
