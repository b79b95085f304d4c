#include "db/Ostrel_QueryFromDB.h"

#include <chrono>
#include "db/DataLink.h"
#include "db/Dialect.h"

#include "mox/Log.h"

namespace {
constexpr const char* kConnectFailed = "数据库连接失败";

uint32_t steadyMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
}  // namespace

bool DbRow::get(const char* column, mox::String_T& value) const {
    if (!getUntrimmed(column, value))
        return false;
    value.trim();
    return true;
}

bool DbRow::getUntrimmed(const char* column, mox::String_T& value) const {
    if (rs_.isNilFieldValue(column))
        return false;
    rs_.getFieldValue(column, value);
    return true;
}

bool DbRow::getInt(const char* column, int& value) const {
    mox::String_T text;
    if (!get(column, text))
        return false;
    value = mox::parseInt(text);
    return true;
}

mox::String_T DbRow::text(const char* column) const {
    mox::String_T value;
    get(column, value);
    return value;
}

int DbRow::integer(const char* column, int fallback) const {
    int value = fallback;
    getInt(column, value);
    return value;
}

void DbRow::append(const char* column, std::vector<mox::String_T>& list) const {
    list.push_back(text(column));
}

void DbRow::appendInt(const char* column, std::vector<int32_t>& list) const {
    list.push_back(integer(column));
}

Ostrel_QueryFromDB::Ostrel_QueryFromDB(uint32_t boundThreadId, Options options, Clock clock)
    : mox::AdoDatabase(boundThreadId),
      reattemptInterval_(options.reattemptMilliseconds),
      connectionText_("File Name=" + options.dataLinkPath),
      clock_(clock ? std::move(clock) : Clock(steadyMilliseconds)) {
    // Statements built before the first open should already use the right
    // dialect; a file that cannot be read now is reported by open later.
    try {
        setExpectedDialect(db::dialectFor(db::specFromConnectionText(connectionText_).flavor));
    } catch (const db::DataLinkError&) {
    }
}

Ostrel_QueryFromDB::~Ostrel_QueryFromDB() = default;

int Ostrel_QueryFromDB::execute(mox::String_T& errorText, const mox::String_T& sql,
                                mox::AdoRecordset& rs, const mox::DbParams& params) {
    int attempts = 0;
    for (;;) {
        if (isInvalid() && !open(connectionText_))
            throw mox::Exception(kConnectFailed);
        ++attempts;
        try {
            return mox::AdoDatabase::execute(sql, rs, params);
        } catch (const mox::Exception& e) {
            errorText = e.message();
            mox::Log::error("%s", e.what());
            mox::Log::whistle(false);
            if (attempts >= 2)
                throw mox::Exception(e.message());
            close();
        }
    }
}

void Ostrel_QueryFromDB::tick() {
    uint32_t now = clock_();
    if (isInvalid()) {
        if (static_cast<uint32_t>(now - lastReconnectTick_) >= reattemptInterval_) {
            open(connectionText_);
            lastReconnectTick_ = clock_();
        }
        if (!startupDone_) {
            mox::Log::message("服务器启动读取库存信息 --- 正在读取");
            startupDone_ = true;
            mox::Log::message("服务器启动读取库存信息 --- 读取成功！");
        }
    } else {
        lastReconnectTick_ = now;
    }
}

bool Ostrel_QueryFromDB::connectionUsable(mox::String_T& errorText, OnInvalid onInvalid) {
    if (!isInvalid())
        return true;
    mox::Log::error("%s", kConnectFailed);
    if (onInvalid == OnInvalid::CarryOn)
        return true;
    errorText = kConnectFailed;
    return false;
}

bool Ostrel_QueryFromDB::ReadRows(mox::String_T& errorText, const char* tagFormat,
                                  const mox::String_T& sql, const mox::DbParams& params,
                                  const std::function<void(const DbRow&)>& onRow,
                                  OnInvalid onInvalid) {
    if (!connectionUsable(errorText, onInvalid))
        return false;
    mox::AdoRecordset rs;
    bool ok = true;
    try {
        execute(errorText, sql, rs, params);
        if (onRow) {
            if (!rs.isEof())
                rs.moveFirst();
            DbRow row(rs);
            while (!rs.isEof()) {
                onRow(row);
                rs.moveNext();
            }
        }
    } catch (const mox::Exception& e) {
        mox::Log::error(tagFormat, e.what());
        mox::Log::whistle(false);
        // execute leaves the error text alone when the reopen fails; the
        // caller must still not report success.
        if (e.message() == kConnectFailed)
            errorText = kConnectFailed;
        ok = false;
    }
    closeQuietly(rs);
    return ok;
}

bool Ostrel_QueryFromDB::Run(mox::String_T& errorText, const char* tagFormat,
                             const mox::String_T& sql, const mox::DbParams& params,
                             OnInvalid onInvalid) {
    // Without a row handler ReadRows does not walk the closed row set that
    // a statement without rows leaves.
    return ReadRows(errorText, tagFormat, sql, params, {}, onInvalid);
}

void Ostrel_QueryFromDB::closeQuietly(mox::AdoRecordset& rs) {
    // Closing rows held in memory cannot fail; a failure here would only
    // hide the handler's own outcome.
    try {
        rs.close();
    } catch (const mox::Exception&) {
    }
}
