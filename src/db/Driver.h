#pragma once
// The driver side of the database layer: one Connection per open database and
// the ResultSet a statement returns. mox::AdoDatabase / mox::AdoRecordset sit on
// top and add the thread checks and the message framing.
//
// Thread contract: a Connection and its ResultSets are used by one thread at a
// time (the session's bound thread); nothing here locks.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Ado.h"

namespace db {

class Dialect;

// A failure reported by a driver: the platform's own text (ends with its own
// separator, e.g. "SQLITE_ERROR: ") and the provider's description, which may
// be missing. Callers frame it as operation + ": " + platform + description.
struct DriverError {
    std::string platform;
    std::optional<std::string> description;
};

// The rows of one statement, fetched into memory. A statement without result
// columns yields a closed set.
class ResultSet {
public:
    using Row = std::vector<std::optional<std::string>>;

    static std::unique_ptr<ResultSet> closedSet();
    ResultSet(std::vector<std::string> columns, std::vector<Row> rows);

    bool isOpen() const { return open_; }
    bool eof() const;
    void first();
    void next();
    // Index of the column, names compared without case; raises DriverError
    // when there is no such column.
    std::size_t column(std::string_view name) const;
    bool isNull(std::size_t column) const;
    // The text of the current row's column; raises on NULL or past the end.
    const std::string& text(std::size_t column) const;
    void close();

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t rowCount() const { return rows_.size(); }

private:
    ResultSet() = default;
    void requireOpen() const;
    void requireRow() const;

    bool open_ = false;
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::size_t pos_ = 0;
    // Names asked for before, exactly as asked, with their index: handlers
    // read the same few columns on every row.
    mutable std::vector<std::pair<std::string, std::size_t>> lookups_;
};

struct ExecResult {
    std::unique_ptr<ResultSet> rows;  // never null; closed without result columns
    long long affected = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    // One statement with "?" placeholders bound to params, in order.
    virtual ExecResult execute(const std::string& sql, const mox::DbParams& params) = 0;
    // Several constant statements separated by ";" (schema files). Not for
    // anything that carries outside values.
    virtual void executeScript(const std::string& sql) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual const Dialect& dialect() const = 0;
};

// Decimal text of a double without exponent or trailing zeros ("12.5").
std::string decimalText(double value);
// "YYYY-MM-DD HH:MM:SS" from a longer timestamp text (fraction, zone cut).
std::string trimTimestamp(const std::string& text);

}  // namespace db
