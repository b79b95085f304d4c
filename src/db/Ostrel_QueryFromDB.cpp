#include "db/Ostrel_QueryFromDB.h"

#include <chrono>
#include <utility>

#include "db/DataLink.h"
#include "db/Dialect.h"
#include "db/Retry.h"
#include "mox/Log.h"

namespace db {

namespace {
// Also serves as a marker: readRows compares an exception's message with this text to recognise a
// failed reopen.
constexpr const char* kConnectFailed = "数据库连接失败";
// Requests reopen a connection found down at most this often.
constexpr uint32_t kDemandReopenMs = 1000;

// Cut to 32 bits, the value wraps after about 49.7 days, so only unsigned differences of two
// readings mean anything.
uint32_t steadyMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
}  // namespace

// Handlers tend to read the same columns in the same order for every row, so the entry after the
// last hit is tried first. With A, B, C the first row asks the record set three times; in the
// second, A is found by the scan and sets next_ to 1, and B and C match at once.
std::size_t DbRow::indexOf(const char* column) const {
    if (next_ < known_.size() && known_[next_].name == column)
        return known_[next_++].index;
    for (std::size_t i = 0; i < known_.size(); ++i) {
        if (known_[i].name == column) {
            next_ = i + 1;
            return known_[i].index;
        }
    }
    std::size_t index = rs_.fieldIndex(column);
    known_.push_back({column, index});
    next_ = known_.size();
    return index;
}

// Treats an empty text like a missing value; the getters build on this and return false for both.
std::optional<std::string_view> DbRow::cell(const char* column) const {
    std::string_view text;
    if (!rs_.fieldText(indexOf(column), column, text) || text.empty())
        return std::nullopt;
    return text;
}

// Leaves value untouched when it returns false. Emptiness is tested before trimming, so a text of
// blanks alone still returns true.
bool DbRow::get(const char* column, mox::String_T& value) const {
    auto text = cell(column);
    if (!text)
        return false;
    value.assign(mox::String_T::trimmed(*text));
    return true;
}

bool DbRow::getUntrimmed(const char* column, mox::String_T& value) const {
    auto text = cell(column);
    if (!text)
        return false;
    value.assign(*text);
    return true;
}

bool DbRow::getInt(const char* column, int& value) const {
    auto text = cell(column);
    if (!text)
        return false;
    value = mox::parseInt(mox::String_T::trimmed(*text));
    return true;
}

mox::String_T DbRow::text(const char* column) const {
    mox::String_T value;
    get(column, value);
    return value;
}

// Relies on getInt leaving the value alone when the column has none, so the fallback survives.
int DbRow::integer(const char* column, int fallback) const {
    int value = fallback;
    getInt(column, value);
    return value;
}

// Adds an element even when the column is empty, so lists filled side by side from the same rows
// keep equal lengths.
void DbRow::append(const char* column, std::vector<mox::String_T>& list) const {
    list.push_back(text(column));
}

void DbRow::appendInt(const char* column, std::vector<int32_t>& list) const {
    list.push_back(integer(column));
}

Ostrel_QueryFromDB::Ostrel_QueryFromDB(uint32_t boundThreadId, Options options, Clock clock)
    : AdoDatabase(boundThreadId),
      reattemptInterval_(options.reattemptMilliseconds),
      connectionText_("File Name=" + options.dataLinkPath),
      clock_(clock ? std::move(clock) : Clock(steadyMilliseconds)) {
    setStatementTimeout(options.statementTimeoutMilliseconds);
    setSessionTimeZones(std::move(options.sessionTimeZones));
    setBusyTimeout(options.busyTimeoutMilliseconds);
    setSqliteMapBytes(options.sqliteMapBytes);
    startupDone_ = !options.announceStartup;
    // Statements built before the first open should already use the right
    // dialect; a file that cannot be read now is reported by open later.
    try {
        setExpectedDialect(
            db::dialectFor(db::specFromConnectionText(connectionText_, kInitStringBase).flavor));
    } catch (const db::DataLinkError&) {
    }
}

Ostrel_QueryFromDB::~Ostrel_QueryFromDB() = default;

int Ostrel_QueryFromDB::execute(mox::String_T& errorText, const mox::String_T& sql,
                                AdoRecordset& rs, const DbParams& params) {
    if (transaction_ != Transaction::None)
        return executeInTransaction(errorText, sql, rs, params);
    for (int attempt = 1;; ++attempt) {
        // The second attempt's reopen is not held back: it is the reconnect
        // that the lost connection called for.
        if (isInvalid() && !(attempt == 1 ? reopenIfDue() : reopen()))
            throw mox::Exception(kConnectFailed);
        try {
            return AdoDatabase::execute(sql, rs, params);
        } catch (const mox::Exception& e) {
            mox::Log::error("%s", e.what());
            mox::Log::whistle(false);
            const db::Failure failure = lastFailure();
            if (failure != db::Failure::Statement)
                close();
            if (attempt >= 2 || !db::mayRunAgain(failure, sql)) {
                errorText = ClientErrorText(e);
                throw;
            }
        }
    }
}

int Ostrel_QueryFromDB::executeInTransaction(mox::String_T& errorText, const mox::String_T& sql,
                                             AdoRecordset& rs, const DbParams& params) {
    if (transaction_ == Transaction::Lost || isInvalid()) {
        transaction_ = Transaction::Lost;
        errorText = kConnectFailed;
        throw mox::Exception(kConnectFailed);
    }
    try {
        return AdoDatabase::execute(sql, rs, params);
    } catch (const mox::Exception& e) {
        mox::Log::error("%s", e.what());
        mox::Log::whistle(false);
        if (lastFailure() != db::Failure::Statement) {
            close();
            transaction_ = Transaction::Lost;
        }
        errorText = ClientErrorText(e);
        throw;
    }
}

bool Ostrel_QueryFromDB::BeginTransaction(mox::String_T& errorText, const char* tagFormat,
                                          Access access) {
    if (transaction_ != Transaction::None)
        RollbackTransaction();
    const char* begin =
        access == Access::Read ? dialect().beginReadTransaction() : dialect().beginTransaction();
    // Nothing has been written yet, so this one may still reopen and retry.
    if (!Run(errorText, tagFormat, begin, {}, OnInvalid::Stop))
        return false;
    transaction_ = Transaction::Open;
    return true;
}

// COMMIT runs while the state is still Open, so it is not repeated on a new connection. For a Lost
// or missing transaction nothing is sent and the result is false. If the connection breaks during
// COMMIT the result is false too, although the server may have committed.
bool Ostrel_QueryFromDB::CommitTransaction(mox::String_T& errorText, const char* tagFormat) {
    const bool committed = transaction_ == Transaction::Open &&
                           Run(errorText, tagFormat, "COMMIT", {}, OnInvalid::Stop);
    if (!committed)
        RollbackTransaction();
    transaction_ = Transaction::None;
    return committed;
}

void Ostrel_QueryFromDB::RollbackTransaction() {
    const Transaction was = std::exchange(transaction_, Transaction::None);
    if (was != Transaction::Open || !knownOpen())
        return;
    // Straight to the connection: the session's probe would read a
    // transaction that a failed statement aborted as a broken connection.
    try {
        AdoRecordset rs;
        AdoDatabase::execute("ROLLBACK", rs);
    } catch (const mox::Exception& e) {
        mox::Log::error("%s", e.what());
        mox::Log::whistle(false);
        close();
    }
}

bool Ostrel_QueryFromDB::EnsureOpen() {
    return !isInvalid() || reopenIfDue();
}

// Unsigned subtraction carries the check across the clock's wrap: from 4294967000 to 500 it gives
// 796, which is under 1000 and still held back. The flag lets the very first reopen through.
bool Ostrel_QueryFromDB::reopenIfDue() {
    if (reopenedOnDemand_ && static_cast<uint32_t>(clock_() - lastDemandReopen_) < kDemandReopenMs)
        return false;
    return reopen();
}

bool Ostrel_QueryFromDB::openCounted() {
    if (!open(connectionText_)) {
        ++stats_.failedOpens;
        return false;
    }
    // The first successful open is not a reconnect: after three opens reconnects is 2.
    if (stats_.opens++ > 0)
        ++stats_.reconnects;
    return true;
}

// Also used for the second attempt in execute, so a reopen that skipped the wait still starts a
// new one for later requests.
bool Ostrel_QueryFromDB::reopen() {
    bool opened = openCounted();
    // Counted from the end of the attempt, which may have waited for a
    // connect time-out.
    lastDemandReopen_ = clock_();
    reopenedOnDemand_ = true;
    return opened;
}

// Meant to be called again and again. While the connection is down it tries to open at most once
// per reattemptInterval_, independently of the limit on demand reopens.
void Ostrel_QueryFromDB::tick() {
    uint32_t now = clock_();
    if (isInvalid()) {
        if (static_cast<uint32_t>(now - lastReconnectTick_) >= reattemptInterval_) {
            openCounted();
            // Read anew because the open may have taken long; the earlier reading would shorten
            // the pause before the next try.
            lastReconnectTick_ = clock_();
        }
        if (!startupDone_) {
            mox::Log::message("服务器启动读取库存信息 --- 正在读取");
            startupDone_ = true;
            mox::Log::message("服务器启动读取库存信息 --- 读取成功！");
        }
    } else {
        // Moves along while the connection is good, so the first retry comes a full interval after
        // the last tick that saw it working.
        lastReconnectTick_ = now;
    }
}

// With CarryOn a failed open is logged but still returns true; the statement then meets the closed
// connection itself and reports it. With Stop the error text is set here and nothing is executed.
bool Ostrel_QueryFromDB::connectionUsable(mox::String_T& errorText, OnInvalid onInvalid) {
    // Inside a transaction a reopen would lose it: the statement itself
    // reports a connection found down.
    if (transaction_ != Transaction::None || EnsureOpen())
        return true;
    mox::Log::error("%s", kConnectFailed);
    if (onInvalid == OnInvalid::CarryOn)
        return true;
    errorText = kConnectFailed;
    return false;
}

bool Ostrel_QueryFromDB::ReadRows(mox::String_T& errorText, const char* tagFormat,
                                  const mox::String_T& sql, const DbParams& params,
                                  const std::function<void(const DbRow&)>& onRow,
                                  OnInvalid onInvalid) {
    return readRows(errorText, tagFormat, sql, params, onRow, onInvalid, nullptr, nullptr);
}

// Runs the query each time but calls onChanged and onRow only if the result differs from the one
// in memo. onChanged comes before the first row, so the caller can clear what it is about to
// rebuild.
bool Ostrel_QueryFromDB::ReadRowsIfChanged(mox::String_T& errorText, const char* tagFormat,
                                           const mox::String_T& sql, RowsMemo& memo,
                                           const std::function<void()>& onChanged,
                                           const std::function<void(const DbRow&)>& onRow,
                                           OnInvalid onInvalid) {
    return readRows(errorText, tagFormat, sql, {}, onRow, onInvalid, &memo, &onChanged);
}

bool Ostrel_QueryFromDB::readRows(mox::String_T& errorText, const char* tagFormat,
                                  const mox::String_T& sql, const DbParams& params,
                                  const std::function<void(const DbRow&)>& onRow,
                                  OnInvalid onInvalid, RowsMemo* memo,
                                  const std::function<void()>* onChanged, int* rowsChanged) {
    // Whatever was built from the memo's rows is about to be rebuilt, or
    // left as a failed read leaves it.
    auto changing = [&] {
        if (!memo)
            return;
        memo->valid = false;
        if (*onChanged)
            (*onChanged)();
    };
    if (!connectionUsable(errorText, onInvalid)) {
        changing();
        return false;
    }
    AdoRecordset rs;
    bool ok = true;
    bool changed = false;
    try {
        const int affected = execute(errorText, sql, rs, params);
        if (rowsChanged)
            *rowsChanged = affected;
        if (memo && memo->valid && rs.hasContent(memo->content)) {
            closeQuietly(rs);
            return true;
        }
        changed = true;
        changing();
        if (onRow) {
            if (!rs.isEof())
                rs.moveFirst();
            DbRow row(rs);
            while (!rs.isEof()) {
                onRow(row);
                rs.moveNext();
            }
        }
        if (memo) {
            rs.contentInto(memo->content);
            memo->valid = true;
        }
    } catch (const mox::Exception& e) {
        mox::Log::error(tagFormat, e.what());
        mox::Log::whistle(false);
        // execute leaves the error text alone when the reopen fails; the
        // caller must still not report success.
        if (e.message() == kConnectFailed)
            errorText = kConnectFailed;
        if (!changed)
            changing();
        ok = false;
    }
    closeQuietly(rs);
    return ok;
}

bool Ostrel_QueryFromDB::Run(mox::String_T& errorText, const char* tagFormat,
                             const mox::String_T& sql, const DbParams& params, OnInvalid onInvalid,
                             int* rowsChanged) {
    // Without a row handler readRows does not walk the closed row set that
    // a statement without rows leaves.
    return readRows(errorText, tagFormat, sql, params, {}, onInvalid, nullptr, nullptr,
                    rowsChanged);
}

void Ostrel_QueryFromDB::closeQuietly(AdoRecordset& rs) {
    // Closing rows held in memory cannot fail; a failure here would only
    // hide the handler's own outcome.
    try {
        rs.close();
    } catch (const mox::Exception&) {
    }
}

}  // namespace db
