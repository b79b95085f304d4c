#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "db/Dialect.h"
#include "db/Drivers.h"
#include "mox/Utf16.h"

namespace db {
namespace {

// broken: what a connection failure (SQLSTATE class 08) means at this step;
// any other state is the statement's own failure.
DriverError diagnostics(SQLSMALLINT type, SQLHANDLE handle, const char* what,
                        Failure broken = Failure::Statement) {
    // Used as it stands when the handle holds no diagnostic record; the first record replaces it
    // with a text that includes the SQLSTATE, such as "SQLExecute 08S01: ".
    std::string platform = std::string(what) + ": ";
    std::string description;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    Failure failure = Failure::Statement;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message,
                                          &length) == SQL_SUCCESS;
         ++i) {
        // Only the first record decides the state and the kind of failure; later ones just add
        // their message after "; ". HYT01, the connection time-out, counts as a broken connection
        // like class 08, while a query time-out (HYT00) stays a statement failure.
        if (i == 1) {
            platform = std::string(what) + " " + reinterpret_cast<char*>(state) + ": ";
            bool lost = std::string_view(reinterpret_cast<char*>(state)).substr(0, 2) == "08" ||
                        std::string_view(reinterpret_cast<char*>(state)) == "HYT01";
            failure = lost ? broken : Failure::Statement;
        }
        if (!description.empty())
            description += "; ";
        description += reinterpret_cast<char*>(message);
    }
    // Without a message the description is left missing rather than empty, which DriverError keeps
    // apart.
    if (description.empty())
        return DriverError{platform, {}, failure};
    return DriverError{platform, description, failure};
}

// SQL_NO_DATA is not ok here, so calls for which it is a normal outcome test for it themselves.
bool ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// UTF-8 <-> UTF-16 for the wide calls SQL Server needs to keep Chinese text.
class Statement {
public:
    // Owns one statement handle for its lifetime. With timeoutMs 1500 the limit is (1500 + 999) /
    // 1000 = 2 seconds, and 1 ms gives 1 rather than 0, which ODBC takes as no limit. A timeoutMs
    // of 0 leaves the driver's default.
    explicit Statement(SQLHDBC dbc, unsigned timeoutMs = 0) {
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_)))
            throw diagnostics(SQL_HANDLE_DBC, dbc, "SQLAllocHandle", Failure::NotSent);
        // Whole seconds, rounded up: the driver's unit.
        if (timeoutMs)
            SQLSetStmtAttr(
                h_, SQL_ATTR_QUERY_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>((timeoutMs + 999) / 1000)), 0);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    // A copy would free the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return h_; }

    // The size of its last result, room for the next one's.
    std::size_t lastTextBytes = 0;
    std::size_t lastCells = 0;

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

class OdbcConnection final : public Connection {
public:
    // Takes over both handles, which close() later frees. The flavor stays SQL Server when the
    // name cannot be read or contains neither of the other two names.
    OdbcConnection(SQLHENV env, SQLHDBC dbc, unsigned timeoutMs)
        : env_(env), dbc_(dbc), timeoutMs_(timeoutMs) {
        char name[128] = {};
        SQLSMALLINT length = 0;
        if (ok(SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length))) {
            if (strcasestr(name, "SQLite"))
                flavor_ = Flavor::SQLite;
            else if (strcasestr(name, "PostgreSQL"))
                flavor_ = Flavor::PostgreSQL;
        }
        // Wide texts only where the server needs them: SQL Server keeps Chinese
        // in nvarchar columns whatever its code page.
        wide_ = flavor_ == Flavor::SqlServer;
    }
    ~OdbcConnection() override { close(); }

    ExecResult execute(const std::string& sql, const DbParams& params) override {
        requireConnection();
        if (!isOpen())
            throw DriverError{"Connection failure: ", "the connection is dead", Failure::NotSent};
        Statement& statement = prepared(sql);
        SQLHSTMT stmt = statement.get();
        try {
            SQLSMALLINT expected = 0;
            if (ok(SQLNumParams(stmt, &expected)) && expected != (SQLSMALLINT)params.size())
                throw DriverError{"Wrong number of parameters. ",
                                  "statement has " + std::to_string(expected) + ", " +
                                      std::to_string(params.size()) + " given"};
            Bound bound(params.size());
            for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, i, params[i], bound[i]);
            SQLRETURN rc = SQLExecute(stmt);
            if (!ok(rc) && rc != SQL_NO_DATA)
                throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLExecute", Failure::Lost);
            ExecResult result = collect(statement);
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLFreeStmt(stmt, SQL_RESET_PARAMS);
            return result;
        } catch (const DriverError&) {
            // A handle in an unknown state is not kept.
            prepared_.erase(sql);
            throw;
        }
    }

    // Collects lines into a batch and sends it at each GO line and once more at the end. Batches
    // run one after another with no transaction around them here, so a failure leaves the effects
    // of earlier ones to whatever transaction the caller has open.
    void executeScript(const std::string& sql) override {
        requireConnection();
        // Batches are separated by lines holding only "GO", as in SQL Server scripts.
        std::string batch;
        std::size_t start = 0;
        auto run = [&] {
            // A batch of blanks and semicolons only, as left by a GO on the last line, is not
            // sent.
            if (batch.find_first_not_of(" \t\r\n;") == std::string::npos)
                return;
            Statement stmt(dbc_, timeoutMs_);
            SQLRETURN rc = SQLExecDirect(stmt.get(), (SQLCHAR*)batch.c_str(), SQL_NTS);
            if (!ok(rc) && rc != SQL_NO_DATA)
                throw diagnostics(SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect");
            // A batch may give one result per statement, and a driver may get to the later
            // statements only as their results are asked for.
            while (ok(SQLMoreResults(stmt.get()))) {
            }
        };
        // The bound includes sql.size() so that a last line without a newline is read too. For
        // "a\nGO" (size 4) the lines start at 0 and 2, and the next start, 5, ends the loop.
        while (start <= sql.size()) {
            auto end = sql.find('\n', start);
            if (end == std::string::npos)
                end = sql.size();
            std::string line = sql.substr(start, end - start);
            auto first = line.find_first_not_of(" \t\r");
            auto last = line.find_last_not_of(" \t\r");
            // The whole trimmed line has to be GO in either case; "GO 5" remains part of the
            // batch.
            if (first != std::string::npos &&
                strcasecmp(line.substr(first, last - first + 1).c_str(), "GO") == 0) {
                run();
                batch.clear();
            } else {
                batch += line + "\n";
            }
            start = end + 1;
        }
        run();
    }

    // Reads what the driver already knows about the connection. When the driver cannot answer, the
    // connection counts as open and the next statement has to find out.
    bool isOpen() const override {
        if (dbc_ == SQL_NULL_HDBC)
            return false;
        SQLUINTEGER dead = SQL_CD_FALSE;
        if (ok(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
            return dead != SQL_CD_TRUE;
        return true;
    }

    // Statements go first, then the connection, then the environment, since each handle depends on
    // the next. The handles are set to null afterwards, so a second call, such as the
    // destructor's, does nothing.
    void close() override {
        prepared_.clear();
        if (dbc_ != SQL_NULL_HDBC) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
        }
        if (env_ != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            env_ = SQL_NULL_HENV;
        }
    }

    const Dialect& dialect() const override { return dialectFor(flavor_); }

private:
    // Buffers of bound values; they must outlive SQLExecute.
    struct Value {
        // Which members are used depends on the parameter's type; indicator holds the length in
        // bytes, or SQL_NULL_DATA for NULL.
        std::string narrow;
        std::u16string wide;
        long long integer = 0;
        double real = 0;
        SQLLEN indicator = 0;
    };
    using Bound = std::vector<Value>;

    void requireConnection() const {
        if (dbc_ == SQL_NULL_HDBC)
            throw DriverError{"Connection is closed. ", {}, Failure::NotSent};
    }

    Statement& prepared(const std::string& sql) {
        if (auto it = prepared_.find(sql); it != prepared_.end())
            return *it->second;
        auto stmt = std::make_unique<Statement>(dbc_, timeoutMs_);
        // Preparing runs nothing, so a connection lost meanwhile leaves the
        // statement unsent.
        if (!ok(SQLPrepare(stmt->get(), (SQLCHAR*)sql.c_str(), SQL_NTS)))
            throw diagnostics(SQL_HANDLE_STMT, stmt->get(), "SQLPrepare", Failure::NotSent);
        if (prepared_.size() >= kMaxPreparedStatements)
            prepared_.clear();
        return *prepared_.emplace(sql, std::move(stmt)).first->second;
    }

    void bind(SQLHSTMT stmt, std::size_t index, const DbValue& p, Value& v) {
        auto n = static_cast<SQLUSMALLINT>(index + 1);
        SQLRETURN rc;
        if (std::holds_alternative<long long>(p)) {
            v.integer = std::get<long long>(p);
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &v.integer, 0, nullptr);
        } else if (std::holds_alternative<double>(p)) {
            v.real = std::get<double>(p);
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &v.real,
                                  0, nullptr);
        } else if (std::holds_alternative<std::string>(p) && wide_) {
            v.wide = mox::utf8ToUtf16(std::get<std::string>(p));
            v.indicator = static_cast<SQLLEN>(v.wide.size() * sizeof(char16_t));
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  std::max<SQLULEN>(v.wide.size(), 1), 0, v.wide.data(),
                                  v.indicator, &v.indicator);
        } else if (std::holds_alternative<std::string>(p)) {
            v.narrow = std::get<std::string>(p);
            v.indicator = static_cast<SQLLEN>(v.narrow.size());
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  std::max<SQLULEN>(v.narrow.size(), 1), 0, v.narrow.data(),
                                  v.indicator, &v.indicator);
        } else {
            v.indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                                  0, &v.indicator);
        }
        if (!ok(rc))
            throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLBindParameter", Failure::NotSent);
    }

    ExecResult collect(Statement& statement) {
        SQLHSTMT stmt = statement.get();
        ExecResult out;
        SQLSMALLINT columns = 0;
        if (!ok(SQLNumResultCols(stmt, &columns)))
            throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLNumResultCols", Failure::Lost);
        if (columns == 0) {
            SQLLEN count = 0;
            if (ok(SQLRowCount(stmt, &count)) && count > 0)
                out.affected = count;
            out.rows = ResultSet::closedSet();
            return out;
        }
        std::vector<std::string> names;
        std::vector<SQLSMALLINT> types;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!ok(SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &size, &digits,
                                   &nullable)))
                throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLDescribeCol", Failure::Lost);
            names.emplace_back(reinterpret_cast<char*>(name));
            types.push_back(type);
        }
        auto rows = std::make_unique<ResultSet>(std::move(names));
        rows->reserve(statement.lastTextBytes, statement.lastCells);
        SQLRETURN rc;
        while (ok(rc = SQLFetch(stmt))) {
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                auto text = value(stmt, c, types[c - 1]);
                if (text)
                    rows->appendText(*text);
                else
                    rows->appendNull();
            }
        }
        if (rc != SQL_NO_DATA)
            throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLFetch", Failure::Lost);
        statement.lastTextBytes = rows->textBytes();
        statement.lastCells = rows->cellCount();
        out.affected = static_cast<long long>(rows->rowCount());
        out.rows = std::move(rows);
        return out;
    }

    // Gives one cell as UTF-8 text, or nothing for NULL. Timestamps are formatted here so that
    // every server yields the same form, such as "2024-03-05 07:08:09", with the fraction dropped.
    std::optional<std::string> value(SQLHSTMT stmt, SQLUSMALLINT c, SQLSMALLINT type) {
        SQLLEN indicator = 0;
        if (type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP || type == SQL_DATETIME) {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!ok(SQLGetData(stmt, c, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator)))
                throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLGetData", Failure::Lost);
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            char text[64];
            std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month,
                          ts.day, ts.hour, ts.minute, ts.second);
            return std::string(text);
        }
        // On SQL Server plain char columns are fetched as UTF-16 as well, so their text does not
        // pass through a client code page. Numbers and other types are read as narrow text.
        bool wideText =
            wide_ && (type == SQL_WCHAR || type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR ||
                      type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR);
        if (wideText) {
            auto text = chunks<char16_t>(stmt, c, SQL_C_WCHAR);
            if (!text)
                return std::nullopt;
            return mox::utf16ToUtf8(*text);
        }
        auto text = chunks<char>(stmt, c, SQL_C_CHAR);
        if (!text)
            return std::nullopt;
        // Drivers spell a true bit differently; readers get only "1" or "0".
        if (type == SQL_BIT)
            return *text == "1" || *text == "t" || *text == "true" ? "1" : "0";
        return text;
    }

    // A column's text in as many SQLGetData calls as it takes; nothing when
    // it is NULL.
    template <class Char>
    static std::optional<std::basic_string<Char>> chunks(SQLHSTMT stmt, SQLUSMALLINT c,
                                                         SQLSMALLINT cType) {
        std::basic_string<Char> text;
        Char buf[4096 / sizeof(Char)];
        SQLLEN indicator = 0;
        for (;;) {
            // Each call continues where the last one stopped. A 5000-byte narrow text comes as
            // 4095 bytes with indicator 5000, then as 905 bytes with SQL_SUCCESS.
            SQLRETURN rc = SQLGetData(stmt, c, cType, buf, sizeof buf, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!ok(rc))
                throw diagnostics(SQL_HANDLE_STMT, stmt, "SQLGetData", Failure::Lost);
            // Has to come before the length is computed, because SQL_NULL_DATA is negative and
            // would turn into a huge size.
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            // A part that did not fit fills the buffer but for the terminator.
            std::size_t units =
                (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buf))
                    ? sizeof buf / sizeof(Char) - 1
                    : static_cast<std::size_t>(indicator) / sizeof(Char);
            text.append(buf, units);
            // SQL_SUCCESS means the rest fitted; SQL_SUCCESS_WITH_INFO asks for another call,
            // which returns SQL_NO_DATA if nothing is left.
            if (rc == SQL_SUCCESS)
                break;
        }
        return text;
    }

    SQLHENV env_;
    SQLHDBC dbc_;
    unsigned timeoutMs_;
    // Keyed by the exact statement text; has to be emptied before dbc_ is freed.
    std::unordered_map<std::string, std::unique_ptr<Statement>> prepared_;
    Flavor flavor_ = Flavor::SqlServer;
    bool wide_ = true;
};

}  // namespace

// Until the OdbcConnection exists this function owns the handles, so each failing step frees those
// already allocated.
std::unique_ptr<Connection> connectOdbc(const ConnectionSpec& spec) {
    SQLHENV env = SQL_NULL_HENV;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DriverError{"SQLAllocHandle: ", "cannot create an ODBC environment"};
    // The version must be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        DriverError error = diagnostics(SQL_HANDLE_ENV, env, "SQLAllocHandle");
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw error;
    }
    // A server that does not answer must not hold the service thread either
    // while connecting.
    if (spec.statementTimeoutMs) {
        auto seconds = static_cast<SQLULEN>((spec.statementTimeoutMs + 999) / 1000);
        // Set before connecting, since the login limit has no effect afterwards. Both use the
        // statement time-out, rounded up to seconds; 0 leaves the driver's defaults.
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
        SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds),
                          0);
    }
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog: the connection string must be
    // sufficient by itself.
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)spec.odbcConnectionString.c_str(),
                                    SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) {
        // The diagnostics belong to the handle and must be read before it is freed.
        DriverError error = diagnostics(SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw error;
    }
    return std::make_unique<OdbcConnection>(env, dbc, spec.statementTimeoutMs);
}

}  // namespace db
