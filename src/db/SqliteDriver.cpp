#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>
#include <unordered_map>

#include "db/Dialect.h"
#include "db/Drivers.h"
#include "db/SqliteWriteTurn.h"

namespace db {
namespace {

DriverError sqliteError(sqlite3* handle, int rc) {
    return DriverError{std::string(sqlite3_errstr(rc)) + ": ",
                       handle ? std::optional<std::string>(sqlite3_errmsg(handle)) : std::nullopt};
}

bool onlyBlanks(const char* tail) {
    for (; tail && *tail; ++tail)
        if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* handle, std::shared_ptr<SqliteWriteTurn> turn,
                     std::chrono::milliseconds turnTimeout)
        : db_(handle), turn_(std::move(turn)), turnTimeout_(turnTimeout) {}
    ~SqliteConnection() override { close(); }

    ExecResult execute(const std::string& sql, const DbParams& params) override {
        if (!db_)
            throw DriverError{"Connection is closed. ", {}};
        Prepared& entry = prepared(sql);
        sqlite3_stmt* stmt = entry.stmt;
        // A statement that writes waits for its turn; the turn lasts until
        // its transaction (or itself, outside one) has ended.
        if (!sqlite3_stmt_readonly(stmt))
            takeTurn();
        // Ready for the next use whatever happens below.
        Rewind rewind{this, stmt};
        bind(stmt, params);

        ExecResult result;
        int columns = sqlite3_column_count(stmt);
        if (columns == 0) {
            int rc = sqlite3_step(stmt);
            while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE)
                throw sqliteError(db_, rc);
            result.rows = ResultSet::closedSet();
            result.affected = sqlite3_changes(db_);
            return result;
        }
        std::vector<std::string> names;
        for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(stmt, c));
        auto rows = std::make_unique<ResultSet>(std::move(names));
        rows->reserve(entry.lastTextBytes, entry.lastCells);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) append(*rows, stmt, c);
        if (rc != SQLITE_DONE)
            throw sqliteError(db_, rc);
        entry.lastTextBytes = rows->textBytes();
        entry.lastCells = rows->cellCount();
        result.rows = std::move(rows);
        return result;
    }

    void executeScript(const std::string& sql) override {
        if (!db_)
            throw DriverError{"Connection is closed. ", {}};
        // A script may write: it runs in a turn of its own.
        takeTurn();
        Rewind ended{this, nullptr};
        char* message = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw DriverError{std::string(sqlite3_errstr(rc)) + ": ", text};
        }
    }

    bool isOpen() const override { return db_ != nullptr; }
    void close() override {
        dropPrepared();
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        giveTurn();
    }
    const Dialect& dialect() const override { return dialectFor(Flavor::SQLite); }
    bool othersWaitToWrite() const override { return holdsTurn_ && turn_->Wanted(); }

private:
    // After a statement, whatever happened: rewinds it, and ends the turn
    // once no transaction is open.
    struct Rewind {
        SqliteConnection* connection;
        sqlite3_stmt* stmt;
        ~Rewind() {
            if (stmt) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
            if (connection->db_ && sqlite3_get_autocommit(connection->db_))
                connection->giveTurn();
        }
    };

    void takeTurn() {
        if (holdsTurn_ || !turn_)
            return;
        if (!turn_->Take(turnTimeout_))
            throw DriverError{std::string(sqlite3_errstr(SQLITE_BUSY)) + ": ",
                              std::string("another session of this server held the write lock "
                                          "for the whole busy time-out")};
        holdsTurn_ = true;
    }

    void giveTurn() {
        if (!holdsTurn_)
            return;
        holdsTurn_ = false;
        turn_->Give();
    }

    struct Prepared {
        sqlite3_stmt* stmt;
        std::size_t lastTextBytes = 0;
        std::size_t lastCells = 0;
    };

    Prepared& prepared(const std::string& sql) {
        if (auto it = prepared_.find(sql); it != prepared_.end())
            return it->second;
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc =
            sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size() + 1), &raw, &tail);
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
        if (rc != SQLITE_OK)
            throw sqliteError(db_, rc);
        if (!stmt)
            throw DriverError{"Empty statement. ", {}};
        if (!onlyBlanks(tail))
            throw DriverError{"One statement per execute. ", {}};
        if (prepared_.size() >= kMaxPreparedStatements)
            dropPrepared();
        Prepared& entry = prepared_.emplace(sql, Prepared{stmt.get()}).first->second;
        // Owned by prepared_ from here; released only once the entry stands,
        // so a failed emplace still finalizes the statement.
        static_cast<void>(stmt.release());
        return entry;
    }

    void dropPrepared() {
        for (auto& [sql, entry] : prepared_) sqlite3_finalize(entry.stmt);
        prepared_.clear();
    }

    void bind(sqlite3_stmt* stmt, const DbParams& params) {
        int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != static_cast<int>(params.size()))
            throw DriverError{"Wrong number of parameters. ",
                              "statement has " + std::to_string(expected) + ", " +
                                  std::to_string(params.size()) + " given"};
        for (int i = 0; i < expected; ++i) {
            const auto& p = params[i];
            int rc;
            if (std::holds_alternative<long long>(p))
                rc = sqlite3_bind_int64(stmt, i + 1, std::get<long long>(p));
            else if (std::holds_alternative<double>(p))
                rc = sqlite3_bind_double(stmt, i + 1, std::get<double>(p));
            else if (std::holds_alternative<std::string>(p))
                rc = sqlite3_bind_text(stmt, i + 1, std::get<std::string>(p).data(),
                                       static_cast<int>(std::get<std::string>(p).size()),
                                       SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(stmt, i + 1);
            if (rc != SQLITE_OK)
                throw sqliteError(db_, rc);
        }
    }

    static void append(ResultSet& rows, sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                rows.appendNull();
                return;
            case SQLITE_INTEGER: {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(stmt, c));
                rows.appendText(std::string_view(buf, r.ptr - buf));
                return;
            }
            case SQLITE_FLOAT:
                rows.appendText(decimalText(sqlite3_column_double(stmt, c)));
                return;
            default: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                rows.appendText(
                    std::string_view(text ? text : "", text ? sqlite3_column_bytes(stmt, c) : 0));
            }
        }
    }

    sqlite3* db_;
    std::unordered_map<std::string, Prepared> prepared_;
    std::shared_ptr<SqliteWriteTurn> turn_;  // shared with the file's other sessions
    std::chrono::milliseconds turnTimeout_;
    bool holdsTurn_ = false;
};

}  // namespace

std::unique_ptr<Connection> connectSqlite(const ConnectionSpec& spec) {
    sqlite3* handle = nullptr;
    // A connection is only ever used by the thread it is bound to, so
    // SQLite's own per-call locking would buy nothing.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                (spec.createIfMissing ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(spec.sqlitePath.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        DriverError error{
            std::string(sqlite3_errstr(rc)) + ": ",
            std::string(handle ? sqlite3_errmsg(handle) : "") + " (" + spec.sqlitePath + ")"};
        sqlite3_close_v2(handle);
        throw error;
    }
    // A write lock held by another lane's session or another process (the
    // database tool) is waited for this long; without a busy time-out, as
    // long as a statement may take; none given means no limit.
    const unsigned busyMs = spec.busyTimeoutMs != 0 ? spec.busyTimeoutMs : spec.statementTimeoutMs;
    const int busyLimitMs =
        busyMs == 0 ? std::numeric_limits<int>::max()
                    : static_cast<int>(std::min<unsigned>(busyMs, std::numeric_limits<int>::max()));
    sqlite3_busy_timeout(handle, busyLimitMs);
    sqlite3_extended_result_codes(handle, 0);
    // SQLite opens any file and reads it only at the first statement: a file
    // of other bytes would count as an open database while every statement
    // fails. Reading the schema is cheap and touches the header and page 1.
    char* message = nullptr;
    rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        DriverError error{
            std::string(sqlite3_errstr(rc)) + ": ",
            std::string(message ? message : sqlite3_errmsg(handle)) + " (" + spec.sqlitePath + ")"};
        sqlite3_free(message);
        sqlite3_close_v2(handle);
        throw error;
    }
    // Write-ahead logging: a commit syncs one file once instead of creating,
    // syncing and deleting a rollback journal, and readers (the database
    // tool, a backup) do not block the server. Every commit is still synced
    // (synchronous FULL). A database that cannot switch (read-only, or on a
    // file system without shared memory) keeps its journal mode.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The stock figures read the order and movement tables again for every
    // check; SQLite's default cache of 2 MiB would read their pages from the
    // file each time. Up to 64 MiB, taken only as pages are read.
    sqlite3_exec(handle, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    // A commit of another session empties this session's page cache, so
    // with a lane writing every few milliseconds every other lane read its
    // pages from the file again, a system call and a copy each (a listing
    // of 5,000 orders took four times as long beside the writes). Pages
    // read through a memory map are read where they lie. SQLite maps the
    // file read-only and still writes through the file.
    if (spec.sqliteMapBytes > 0) {
        const std::string mapSize = "PRAGMA mmap_size=" + std::to_string(spec.sqliteMapBytes);
        sqlite3_exec(handle, mapSize.c_str(), nullptr, nullptr, nullptr);
    }
    // The sessions of this server wait for each other's writes in turn, as
    // long as they would wait for another process's.
    return std::make_unique<SqliteConnection>(handle, SqliteWriteTurn::ForFile(spec.sqlitePath),
                                              std::chrono::milliseconds(busyLimitMs));
}

std::unique_ptr<Connection> connect(const ConnectionSpec& spec) {
    switch (spec.kind) {
        case DriverKind::PostgreSQL:
            return connectPostgres(spec);
        case DriverKind::Odbc:
            return connectOdbc(spec);
        default:
            return connectSqlite(spec);
    }
}

}  // namespace db
