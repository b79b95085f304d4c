#pragma once
// The driver side of the database layer: one Connection per open database and
// the ResultSet a statement returns. AdoDatabase / AdoRecordset sit on
// top and add the thread checks and the message framing.
//
// Thread contract: a Connection and its ResultSets are used by one thread at a
// time (the session's bound thread); nothing here locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Ado.h"

namespace db {

class Dialect;

// How a failed call left the connection. Only a lost connection is worth a
// reconnect, and a statement that changes data may be run again only when it
// never reached the server.
enum class Failure {
    Statement,  // the statement failed; the connection is as good as before
    NotSent,    // the connection was found broken before the statement was sent
    Lost,       // the connection broke while the statement was under way:
                // whether it took effect is unknown
};

// A failure reported by a driver: the platform's own text (ends with its own
// separator, e.g. "SQLITE_ERROR: ") and the provider's description, which may
// be missing. Callers frame it as operation + ": " + platform + description.
struct DriverError {
    std::string platform;
    std::optional<std::string> description;
    Failure failure = Failure::Statement;
};

// The rows of one statement, fetched into memory: all cell texts of a result
// share one buffer, so a large result costs a few allocations, not one per
// cell. A statement without result columns yields a closed set.
class ResultSet {
public:
    static std::unique_ptr<ResultSet> closedSet();
    explicit ResultSet(std::vector<std::string> columns);

    // Filling, row after row, one call per column of each row.
    void appendText(std::string_view text);
    void appendNull();
    // Room for a result of about this size, as the last run of the same
    // statement had, so filling does not copy the texts again and again.
    void reserve(std::size_t textBytes, std::size_t cells);
    std::size_t textBytes() const { return data_.size(); }
    // The whole result (column names, cells, texts) as one text, and whether
    // this result is exactly the one such a text was made of: readers that
    // rebuild something from every row skip that when nothing changed.
    void contentInto(std::string& out) const;
    bool hasContent(std::string_view content) const;
    std::size_t cellCount() const { return cells_.size(); }

    bool isOpen() const { return open_; }
    bool eof() const;
    void first();
    void next();
    // Index of the column, names compared without case; raises DriverError
    // when there is no such column. Callers that read many rows keep the index.
    std::size_t column(std::string_view name) const;
    bool isNull(std::size_t column) const;
    // The text of the current row's column; raises on NULL or past the end.
    // Valid until the set is closed.
    std::string_view text(std::size_t column) const;
    void close();

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t rowCount() const { return columns_.empty() ? 0 : cells_.size() / columns_.size(); }

private:
    ResultSet() = default;
    void requireOpen() const;
    void requireRow() const;
    // Half the room of two size_t: a listing of thousands of rows has tens of
    // thousands of cells. A result's texts stay under 4 GiB (appendText).
    struct Cell {
        uint32_t offset;
        uint32_t length;  // kNull for NULL
    };
    static constexpr uint32_t kNull = UINT32_MAX;
    uint32_t nextOffset(std::size_t adding) const;
    const Cell& cell(std::size_t column) const;

    bool open_ = false;
    std::vector<std::string> columns_;
    std::string data_;
    std::vector<Cell> cells_;
    std::size_t pos_ = 0;
};

// Statements stay prepared on their connection, one per statement text, until
// it closes; a set that grows past this is dropped whole (handlers use a few
// hundred fixed texts, so more means texts carry values they should bind).
inline constexpr std::size_t kMaxPreparedStatements = 512;

struct ExecResult {
    std::unique_ptr<ResultSet> rows;  // never null; closed without result columns
    long long affected = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    // One statement with "?" placeholders bound to params, in order.
    virtual ExecResult execute(const std::string& sql, const DbParams& params) = 0;
    // Several constant statements separated by ";" (schema files). Not for
    // anything that carries outside values.
    virtual void executeScript(const std::string& sql) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual const Dialect& dialect() const = 0;
    // While this connection holds the write lock in a transaction: another
    // session of this process waits to write. Only SQLite's sessions wait
    // for each other's transactions; the others say no.
    virtual bool othersWaitToWrite() const { return false; }
};

// Decimal text of a double without exponent or trailing zeros ("12.5").
std::string decimalText(double value);
// "YYYY-MM-DD HH:MM:SS" from a longer timestamp text (fraction, zone cut).
std::string trimTimestamp(const std::string& text);

}  // namespace db
