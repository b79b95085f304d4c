#include <libpq-fe.h>

#include "db/Dialect.h"
#include "db/Drivers.h"

namespace db {

std::string numberPlaceholders(const std::string& sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 8);
    count = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // Copy the literal or quoted name; a doubled quote stays inside.
            std::size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == c) {
                    if (end + 1 < sql.size() && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out.append(sql, i, end - i + 1);
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            auto end = sql.find('\n', i);
            if (end == std::string::npos)
                end = sql.size() - 1;
            out.append(sql, i, end - i + 1);
            i = end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            auto end = sql.find("*/", i + 2);
            end = end == std::string::npos ? sql.size() - 1 : end + 1;
            out.append(sql, i, end - i + 1);
            i = end;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++count);
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

constexpr Oid kBoolOid = 16;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;

std::string trimmedMessage(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class PgResult {
public:
    explicit PgResult(PGresult* r) : r_(r) {}
    ~PgResult() { PQclear(r_); }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PGresult* get() const { return r_; }

private:
    PGresult* r_;
};

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
    ~PostgresConnection() override { close(); }

    ExecResult execute(const std::string& sql, const mox::DbParams& params) override {
        requireConnection();
        int count = 0;
        std::string numbered = numberPlaceholders(sql, count);
        if (count != static_cast<int>(params.size()))
            throw DriverError{"Wrong number of parameters. ",
                              "statement has " + std::to_string(count) + ", " +
                                  std::to_string(params.size()) + " given"};
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto& p = params[i];
            if (std::holds_alternative<long long>(p))
                texts[i] = std::to_string(std::get<long long>(p));
            else if (std::holds_alternative<double>(p))
                texts[i] = decimalText(std::get<double>(p));
            else if (std::holds_alternative<std::string>(p))
                texts[i] = std::get<std::string>(p);
            else
                continue;
            values[i] = texts[i].c_str();
        }
        // Types left to the server (0): it infers each from its use.
        PgResult result(PQexecParams(conn_, numbered.c_str(), count, nullptr, values.data(),
                                     nullptr, nullptr, 0));
        return collect(result.get());
    }

    void executeScript(const std::string& sql) override {
        requireConnection();
        PgResult result(PQexec(conn_, sql.c_str()));
        auto status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw error(result.get());
    }

    bool isOpen() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    void close() override {
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
    }
    const Dialect& dialect() const override { return dialectFor(Flavor::PostgreSQL); }

private:
    void requireConnection() const {
        if (!conn_)
            throw DriverError{"Connection is closed. ", {}};
    }

    DriverError error(const PGresult* result) const {
        if (!result)
            return DriverError{"Connection failure: ", trimmedMessage(PQerrorMessage(conn_))};
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        std::string platform = std::string(PQresStatus(PQresultStatus(result))) +
                               (state && *state ? std::string(" ") + state : std::string()) + ": ";
        std::string description = primary ? primary : trimmedMessage(PQresultErrorMessage(result));
        if (description.empty())
            description = trimmedMessage(PQerrorMessage(conn_));
        return DriverError{platform, description};
    }

    ExecResult collect(const PGresult* result) const {
        auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        ExecResult out;
        if (status == PGRES_COMMAND_OK) {
            out.rows = ResultSet::closedSet();
            const char* tuples = PQcmdTuples(const_cast<PGresult*>(result));
            out.affected = tuples && *tuples ? std::atoll(tuples) : 0;
            return out;
        }
        if (status != PGRES_TUPLES_OK)
            throw error(result);
        int columns = PQnfields(result);
        int rowCount = PQntuples(result);
        std::vector<std::string> names;
        std::vector<Oid> types;
        for (int c = 0; c < columns; ++c) {
            names.emplace_back(PQfname(result, c));
            types.push_back(PQftype(result, c));
        }
        std::vector<ResultSet::Row> rows;
        rows.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r) {
            ResultSet::Row row(columns);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c))
                    continue;
                std::string text(PQgetvalue(result, r, c), PQgetlength(result, r, c));
                if (types[c] == kTimestampOid || types[c] == kTimestampTzOid)
                    text = trimTimestamp(text);
                else if (types[c] == kBoolOid)
                    text = text == "t" ? "1" : "0";
                row[c] = std::move(text);
            }
            rows.push_back(std::move(row));
        }
        out.rows = std::make_unique<ResultSet>(std::move(names), std::move(rows));
        out.affected = rowCount;
        return out;
    }

    PGconn* conn_;
};

}  // namespace

std::unique_ptr<Connection> connectPostgres(const ConnectionSpec& spec) {
    PGconn* conn = PQconnectdb(spec.pgConninfo.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        DriverError error{"Connection failure: ",
                          conn ? trimmedMessage(PQerrorMessage(conn)) : "out of memory"};
        PQfinish(conn);
        throw error;
    }
    // Notices ("table does not exist, skipping") are no failures; libpq
    // would print them to stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    auto connection = std::make_unique<PostgresConnection>(conn);
    // Date-times in ISO order and texts in UTF-8, whatever the server's defaults.
    PQsetClientEncoding(conn, "UTF8");
    connection->executeScript("SET DateStyle = 'ISO, YMD'");
    return connection;
}

}  // namespace db
