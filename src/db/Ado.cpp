#include "db/Ado.h"

#include <type_traits>

#include "db/DataLink.h"
#include "db/Dialect.h"
#include "db/DriverText.h"
#include "db/Drivers.h"
#include "mox/Log.h"
#include "mox/Utility.h"

namespace db {
namespace {

// The two parts are joined without a separator, so the platform texts set in this file end with a
// blank: "Connection is closed. " without a description becomes "Connection is closed. (null)".
std::string describe(const db::DriverError& e) {
    return e.platform + (e.description ? *e.description : std::string("(null)"));
}

}  // namespace

// --- AdoRecordset ------------------------------------------------------------

AdoRecordset::AdoRecordset() = default;
// std::unique_ptr needs the complete db::ResultSet to delete it, and it is complete here.
AdoRecordset::~AdoRecordset() = default;
AdoRecordset::AdoRecordset(AdoRecordset&&) noexcept = default;
AdoRecordset& AdoRecordset::operator=(AdoRecordset&&) noexcept = default;

// Takes ownership and drops the rows held before. With a null pointer the recordset counts as
// closed and its reads throw.
void AdoRecordset::reset(std::unique_ptr<db::ResultSet> rows) {
    rows_ = std::move(rows);
}

namespace {

// Runs op against the held rows; a driver failure (or no rows held) becomes
// the framework exception with the operation's name in front. what is that
// name, or a callable that makes it: the per-cell reads run for every column
// of every row, so their name is only built when one fails.
template <typename What, typename Op>
auto onRows(const std::unique_ptr<db::ResultSet>& rows, const What& what, Op op) {
    try {
        if (!rows)
            throw db::DriverError{"Operation is not allowed when the object is closed. ", {}};
        return op(*rows);
    } catch (const db::DriverError& e) {
        if constexpr (std::is_invocable_v<const What&>)
            throw mox::Exception(what() + ": " + describe(e));
        else
            throw mox::Exception(std::string(what) + ": " + describe(e));
    }
}

}  // namespace

bool AdoRecordset::isEof() {
    return onRows(rows_, "AdoRecordset::isEof()", [](db::ResultSet& r) { return r.eof(); });
}

std::size_t AdoRecordset::recordCount() {
    return onRows(rows_, "AdoRecordset::recordCount()",
                  [](db::ResultSet& r) { return r.rowCount(); });
}

void AdoRecordset::moveFirst() {
    onRows(rows_, "AdoRecordset::moveFirst()", [](db::ResultSet& r) { r.first(); });
}

void AdoRecordset::moveNext() {
    onRows(rows_, "AdoRecordset::moveNext()", [](db::ResultSet& r) { r.next(); });
}

bool AdoRecordset::isNilFieldValue(const char* column) {
    return onRows(
        rows_, [column] { return std::string("AdoRecordset::isNilFieldValue('") + column + "')"; },
        [column](db::ResultSet& r) {
            auto c = r.column(column);
            // Empty text counts as nil too. NULL is tested first, so text is not asked for a NULL
            // cell.
            return r.isNull(c) || r.text(c).empty();
        });
}

void AdoRecordset::getFieldValue(const char* column, mox::String_T& value) {
    onRows(
        rows_,
        [column] { return std::string("AdoRecordset::getFieldValue('") + column + "',String&)"; },
        [column, &value](db::ResultSet& r) { value.assign(r.text(r.column(column))); });
}

// Resolves a name once, so that fieldText can read the column by index in every row. A failure is
// reported under the name of isNilFieldValue.
std::size_t AdoRecordset::fieldIndex(const char* column) {
    return onRows(
        rows_, [column] { return std::string("AdoRecordset::isNilFieldValue('") + column + "')"; },
        [column](db::ResultSet& r) { return r.column(column); });
}

// index selects the cell; column only names it in an error. NULL returns false and leaves text as
// it was, while an empty cell returns true. text becomes a view, not a copy, so it must not
// outlive the rows behind it.
bool AdoRecordset::fieldText(std::size_t index, const char* column, std::string_view& text) {
    return onRows(
        rows_, [column] { return std::string("AdoRecordset::getFieldValue('") + column + "')"; },
        [index, &text](db::ResultSet& r) {
            if (r.isNull(index))
                return false;
            text = r.text(index);
            return true;
        });
}

void AdoRecordset::contentInto(std::string& out) {
    onRows(rows_, "AdoRecordset::contentInto()", [&out](db::ResultSet& r) { r.contentInto(out); });
}

bool AdoRecordset::hasContent(std::string_view content) {
    return onRows(rows_, "AdoRecordset::hasContent()",
                  [content](db::ResultSet& r) { return r.hasContent(content); });
}

void AdoRecordset::close() {
    // A second call finds no rows and does nothing.
    if (rows_ && rows_->isOpen())
        rows_->close();
    rows_.reset();
}

// --- AdoDatabase -------------------------------------------------------------

AdoDatabase::AdoDatabase(uint32_t boundThreadId)
    : boundThreadId_(boundThreadId), dialect_(&db::dialectFor(db::Flavor::SQLite)) {}

AdoDatabase::~AdoDatabase() {
    // Destruction may happen on another thread at shutdown; closing the
    // driver connection directly avoids a refusal there.
    if (connection_)
        connection_->close();
}

const db::Dialect& AdoDatabase::dialect() const {
    return *dialect_;
}

bool AdoDatabase::othersWaitToWrite() const {
    return connection_ && connection_->othersWaitToWrite();
}

void AdoDatabase::setExpectedDialect(const db::Dialect& dialect) {
    // Counts only while there is no connection, because open takes the dialect from the connection
    // it makes. Only the address is kept, so the dialect must outlive this object.
    if (!connection_)
        dialect_ = &dialect;
}

bool AdoDatabase::checkThread(const char* what) {
    if (boundThreadId_ == 0) {
        mox::Log::error("ado %s error, ThreadId = 0", what);
        return false;
    }
    if (boundThreadId_ != mox::currentThreadId()) {
        mox::Log::error("ado %s error, ThreadId Wrong", what);
        return false;
    }
    return true;
}

bool AdoDatabase::open(const mox::String_T& connectionText) {
    if (!checkThread("open"))
        return false;
    std::string shown = db::redactConnectionText(connectionText);
    db::ConnectionSpec spec;
    try {
        spec = db::specFromConnectionText(connectionText, kInitStringBase);
    } catch (const db::DataLinkError& e) {
        mox::Log::error("_Connection.Open(%s): %s%s", shown.c_str(),
                        "Invalid connection description. ", e.reason.c_str());
        return false;
    }
    spec.statementTimeoutMs = statementTimeoutMs_;
    spec.sessionTimeZones = sessionTimeZones_;
    driverText_ = db::driverText(spec);
    spec.busyTimeoutMs = busyTimeoutMs_;
    spec.sqliteMapBytes = sqliteMapBytes_;
    try {
        auto connection = db::connect(spec);
        if (connection_)
            connection_->close();
        connection_ = std::move(connection);
    } catch (const db::DriverError& e) {
        std::string platform = db::redact(e.platform, spec.secrets);
        std::string description = db::redact(e.description.value_or("(null)"), spec.secrets);
        mox::Log::error("_Connection.Open(%s): %s%s", shown.c_str(), platform.c_str(),
                        description.c_str());
        return false;
    }
    secrets_ = spec.secrets;
    dialect_ = &connection_->dialect();
    connectionTextInUse_ = connectionText;
    probeArmed_ = false;
    invalid_ = false;
    return true;
}

void AdoDatabase::close() {
    if (!checkThread("close"))
        return;
    if (connection_ && connection_->isOpen()) {
        try {
            connection_->close();
        } catch (const db::DriverError& e) {
            std::string platform = db::redact(e.platform, secrets_);
            std::string description = db::redact(e.description.value_or("(null)"), secrets_);
            mox::Log::error("_Connection.Close(): %s%s", platform.c_str(), description.c_str());
        }
    }
    connectionTextInUse_.clear();
    connection_.reset();
    invalid_ = true;
    probeArmed_ = false;
}

bool AdoDatabase::isInvalid() {
    if (!checkThread("check isInvalid"))
        return true;
    if (invalid_ || !connection_ || !connection_->isOpen())
        return true;
    // No statement has failed since the last good check, so the answer costs no round trip.
    if (!probeArmed_)
        return false;
    try {
        // Goes straight to the driver, as this class's execute would overwrite lastFailure_. After
        // a mere syntax error the probe succeeds and is disarmed; on a dead connection invalid_
        // stays set and no further probe is sent.
        connection_->execute("SELECT 1", {});
        probeArmed_ = false;
        return false;
    } catch (const db::DriverError&) {
        invalid_ = true;
        return true;
    }
}

int AdoDatabase::execute(const mox::String_T& sql, AdoRecordset& rs, const DbParams& params) {
    lastFailure_ = db::Failure::Statement;
    if (boundThreadId_ == 0)
        throw mox::Exception("ado need bind a thread id('" + sql + "')");
    if (boundThreadId_ != mox::currentThreadId())
        throw mox::Exception("ado invoke on wrong thread id('" + sql + "')");
    try {
        if (!connection_)
            throw db::DriverError{"Connection is closed. ", {}, db::Failure::NotSent};
        auto result = connection_->execute(sql, params);
        rs.reset(std::move(result.rows));
        return static_cast<int>(result.affected);
    } catch (const db::DriverError& e) {
        probeArmed_ = true;
        lastFailure_ = e.failure;
        // A connection known to be broken needs no probe to say so.
        if (e.failure != db::Failure::Statement)
            invalid_ = true;
        std::string message = db::redact(describe(e), secrets_);
        throw DbStatementError("_Connection.Execute('" + sql + "'): " + message, message);
    }
}

void AdoDatabase::executeScript(const mox::String_T& script) {
    if (!checkThread("execute"))
        throw mox::Exception("ado invoke on wrong thread id(script)");
    try {
        if (!connection_)
            throw db::DriverError{"Connection is closed. ", {}};
        connection_->executeScript(script);
    } catch (const db::DriverError& e) {
        probeArmed_ = true;
        std::string message = db::redact(describe(e), secrets_);
        throw DbStatementError("_Connection.Execute(script): " + message, message);
    }
}

}  // namespace db
