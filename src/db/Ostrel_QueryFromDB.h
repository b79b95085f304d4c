#pragma once
// A database session of the server: one connection, bound to the thread of
// its service lane (each lane has its own), a retrying execute, the
// background reconnect and the read pattern that every handler and loader
// uses.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Ado.h"

namespace db {

// One row of a result as the read pattern hands it out: NULL columns are
// skipped (the out value is left alone) and texts are trimmed. A DbRow serves
// one result: it keeps the index of every column asked for, so rows after the
// first cost no lookup by name.
class DbRow {
public:
    explicit DbRow(AdoRecordset& rs) : rs_(rs) {}
    // False (value untouched) when the column is NULL or empty.
    bool get(const char* column, mox::String_T& value) const;
    // The same without trimming, for columns passed on exactly as stored.
    bool getUntrimmed(const char* column, mox::String_T& value) const;
    // Decimal parse of the trimmed text (mox::parseInt); false when NULL.
    bool getInt(const char* column, int& value) const;
    mox::String_T text(const char* column) const;  // "" when NULL
    int integer(const char* column, int fallback = 0) const;
    // The rows of the whole result, for a reader that sizes what it builds.
    std::size_t rowCount() const { return rs_.recordCount(); }

    // A reply that carries one list per column holds one entry per row in
    // each list: a NULL cell appends "" (0), so the lists stay aligned.
    void append(const char* column, std::vector<mox::String_T>& list) const;
    void appendInt(const char* column, std::vector<int32_t>& list) const;

private:
    std::size_t indexOf(const char* column) const;
    // The cell's text, or nullopt when it is NULL or empty.
    std::optional<std::string_view> cell(const char* column) const;

    AdoRecordset& rs_;
    struct Known {
        std::string name;
        std::size_t index;
    };
    // In the order first asked; rows are read in the same order, so the
    // entry after the last one asked is nearly always the next.
    mutable std::vector<Known> known_;
    mutable std::size_t next_ = 0;
};

class Ostrel_QueryFromDB : public AdoDatabase {
public:
    using Clock = std::function<uint32_t()>;

    // The host fills them from the settings.
    struct Options {
        std::string dataLinkPath;            // Database/Ostrel, resolved
        uint32_t reattemptMilliseconds = 0;  // Database/ReattemptTime
        // Database/StatementTimeoutMs, as the host gives it: longest a
        // statement may take; 0 for no limit (db/Ado.h, setStatementTimeout).
        uint32_t statementTimeoutMilliseconds = 0;
        // PostgreSQL: the process's local time zone, named as the host found
        // it (db/Ado.h, setSessionTimeZones); empty keeps the server's.
        std::vector<std::string> sessionTimeZones{};
        // Database/BusyTimeoutMs, as the host gives it: SQLite, longest a
        // write waits for the write lock of another session (another
        // lane's); 0: the statement time-out.
        uint32_t busyTimeoutMilliseconds = 0;
        // Database/SqliteMapBytes, as the host gives it: SQLite, bytes of
        // the file read through a memory map (db/Ado.h, setSqliteMapBytes).
        uint32_t sqliteMapBytes = 0;
        // The one-time start-up lines of the first tick; one session of the
        // server writes them.
        bool announceStartup = true;
    };

    // Does not connect. clock: monotonic milliseconds, wrapping at 2^32.
    Ostrel_QueryFromDB(uint32_t boundThreadId, Options options, Clock clock = {});
    ~Ostrel_QueryFromDB() override;

    // Runs the statement; only a lost connection earns a close, a reopen and a
    // second attempt, and a statement that changes data gets it only when it
    // never reached the server (db/Retry.h). Every failed attempt is logged;
    // errorText gets the message of the failure raised, and is left alone
    // when the statement succeeds. Raises mox::Exception, with
    // "数据库连接失败" when the connection cannot be reopened.
    int execute(mox::String_T& errorText, const mox::String_T& sql, AdoRecordset& rs,
                const DbParams& params = {});

    // Once per service tick: reconnect every ReattemptTime ms while the
    // connection is down; the one-time start-up lines.
    void tick();

    // The connection test of a request: true when the connection is usable.
    // A connection found down is reopened at once, but not more than once a
    // second, so a short outage ends with the first request after it and a
    // long one does not make every request wait for a connect.
    bool EnsureOpen();

    enum class OnInvalid {
        CarryOn,  // log "数据库连接失败" and run the statement anyway
        Stop,     // log it, set errorText to "数据库连接失败" and return false
    };
    // The read pattern: connection test, statement through execute(), onRow
    // for every row, a failure logged with tagFormat (e.g. "\t [LoadItem] %s")
    // followed by whistle(false). Returns false when the statement failed or
    // the connection test stopped it; rows read before a failure are kept.
    bool ReadRows(mox::String_T& errorText, const char* tagFormat, const mox::String_T& sql,
                  const DbParams& params, const std::function<void(const DbRow&)>& onRow,
                  OnInvalid onInvalid = OnInvalid::CarryOn);
    // What a reader that rebuilds something from all the rows of a statement
    // keeps of the rows it last built from.
    struct RowsMemo {
        std::string content;
        bool valid = false;
    };
    // ReadRows for such a reader: when the rows are exactly those of the
    // last complete read recorded in memo, nothing is called and the result
    // is true; otherwise onChanged runs first (also when the read fails),
    // then onRow for every row.
    bool ReadRowsIfChanged(mox::String_T& errorText, const char* tagFormat,
                           const mox::String_T& sql, RowsMemo& memo,
                           const std::function<void()>& onChanged,
                           const std::function<void(const DbRow&)>& onRow,
                           OnInvalid onInvalid = OnInvalid::CarryOn);
    // The same for statements without rows (insert, update, delete);
    // rowsChanged, when given, receives the number of rows it changed.
    bool Run(mox::String_T& errorText, const char* tagFormat, const mox::String_T& sql,
             const DbParams& params, OnInvalid onInvalid = OnInvalid::CarryOn,
             int* rowsChanged = nullptr);

    // A transaction: the statements between Begin and a successful Commit
    // take effect together or not at all. While one is open a lost
    // connection is not reopened and no statement runs a second time (a new
    // connection would run the rest outside the transaction): the statement
    // fails and the transaction is gone. Begin and Commit follow the read
    // pattern's logging and return false on a failure; a failed Commit has
    // rolled back. Rollback undoes an open transaction quietly (the failure
    // that called for it is already reported); a connection on which even
    // that fails is closed, which ends the transaction as well.
    // A Read transaction only reads (the dialect's beginReadTransaction).
    enum class Access { Write, Read };
    bool BeginTransaction(mox::String_T& errorText, const char* tagFormat,
                          Access access = Access::Write);
    bool CommitTransaction(mox::String_T& errorText, const char* tagFormat);
    void RollbackTransaction();
    bool inTransaction() const { return transaction_ != Transaction::None; }

    const mox::String_T& connectionText() const { return connectionText_; }

    // What the status page shows of the connection; service thread.
    struct Stats {
        uint64_t opens = 0;        // successful opens, the first included
        uint64_t reconnects = 0;   // successful opens after the first
        uint64_t failedOpens = 0;  // attempts that could not connect
    };
    const Stats& stats() const { return stats_; }

private:
    // execute() while a transaction is open: one attempt, no reopen.
    int executeInTransaction(mox::String_T& errorText, const mox::String_T& sql, AdoRecordset& rs,
                             const DbParams& params);
    // Every open of the session goes through here, so that it is counted.
    bool openCounted();
    bool readRows(mox::String_T& errorText, const char* tagFormat, const mox::String_T& sql,
                  const DbParams& params, const std::function<void(const DbRow&)>& onRow,
                  OnInvalid onInvalid, RowsMemo* memo, const std::function<void()>* onChanged,
                  int* rowsChanged = nullptr);
    // The connection test of the read pattern; false when it must stop.
    bool connectionUsable(mox::String_T& errorText, OnInvalid onInvalid);
    static void closeQuietly(AdoRecordset& rs);
    bool reopenIfDue();
    bool reopen();

    enum class Transaction {
        None,
        Open,
        Lost,  // the connection broke inside it: nothing of it remains
    };
    Transaction transaction_ = Transaction::None;

    uint32_t reattemptInterval_;
    uint32_t lastReconnectTick_ = 0;
    mox::String_T connectionText_;
    bool startupDone_ = false;
    Clock clock_;
    bool reopenedOnDemand_ = false;
    uint32_t lastDemandReopen_ = 0;
    Stats stats_;
};

}  // namespace db
