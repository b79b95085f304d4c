#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <unordered_map>
#include <utility>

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

// The server's statement_timeout answers first; this much later (at most
// the time-out once more) the server is taken for gone (a frozen host, a
// half-open path).
constexpr unsigned kAnswerGraceMs = 2000;

std::string trimmedMessage(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Class 08 (connection exception) and the server going down under the
// session: the statement did not fail on its own account.
bool isConnectionState(const char* state) {
    if (!state)
        return false;
    std::string_view s(state);
    return s.substr(0, 2) == "08" || s == "57P01" || s == "57P02" || s == "57P03";
}

class PgResult {
public:
    explicit PgResult(PGresult* r = nullptr) : r_(r) {}
    ~PgResult() { PQclear(r_); }
    PgResult(PgResult&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept {
        std::swap(r_, other.r_);
        return *this;
    }
    PGresult* get() const { return r_; }
    const char* state() const { return r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr; }

private:
    PGresult* r_;
};

class PostgresConnection final : public Connection {
public:
    PostgresConnection(PGconn* conn, unsigned statementTimeoutMs)
        : conn_(conn),
          answerWithinMs_(statementTimeoutMs
                              ? statementTimeoutMs + std::min(kAnswerGraceMs, statementTimeoutMs)
                              : 0) {}
    ~PostgresConnection() override { close(); }

    ExecResult execute(const std::string& sql, const DbParams& params) override {
        requireConnection();
        failIfDroppedWhileIdle();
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
        for (int attempt = 1;; ++attempt) {
            bool wasPrepared = prepared_.count(sql) != 0;
            const Prepared& statement = prepare(sql);
            if (statement.count != static_cast<int>(params.size()))
                throw DriverError{"Wrong number of parameters. ",
                                  "statement has " + std::to_string(statement.count) + ", " +
                                      std::to_string(params.size()) + " given"};
            // Types left to the server (0): it infers each from its use.
            PgResult result = exchange(
                [&] {
                    return PQsendQueryPrepared(conn_, statement.name.c_str(), statement.count,
                                               values.data(), nullptr, nullptr, 0);
                },
                Failure::Lost);
            // A kept plan whose result columns changed under it (a table
            // redefined) ran nothing: prepare it anew once.
            const char* state = result.state();
            if (wasPrepared && attempt == 1 && state && std::string_view(state) == "0A000") {
                forget(sql);
                continue;
            }
            return collect(result.get());
        }
    }

    void executeScript(const std::string& sql) override {
        requireConnection();
        PgResult result = exchange([&] { return PQsendQuery(conn_, sql.c_str()); }, Failure::Lost);
        auto status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw error(result.get(), Failure::Lost);
    }

    bool isOpen() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    void close() override {
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
        prepared_.clear();
    }
    const Dialect& dialect() const override { return dialectFor(Flavor::PostgreSQL); }

private:
    struct Prepared {
        std::string name;
        int count = 0;  // placeholders
    };

    void requireConnection() const {
        if (!conn_)
            throw DriverError{"Connection is closed. ", {}, Failure::NotSent};
    }

    // A session the server ended while it was idle (terminated, restarted)
    // has left its last words or the end of the stream on the socket: read
    // them now, before anything is sent, so the caller knows the statement
    // never left.
    void failIfDroppedWhileIdle() {
        for (;;) {
            if (PQstatus(conn_) == CONNECTION_BAD || PQsocket(conn_) < 0)
                throw DriverError{"Connection failure: ", trimmedMessage(PQerrorMessage(conn_)),
                                  Failure::NotSent};
            pollfd waiting{PQsocket(conn_), POLLIN, 0};
            if (poll(&waiting, 1, 0) <= 0)
                return;
            if (!PQconsumeInput(conn_) && PQstatus(conn_) != CONNECTION_BAD)
                throw DriverError{"Connection failure: ", trimmedMessage(PQerrorMessage(conn_)),
                                  Failure::NotSent};
            // A notice read this way is harmless; the loop looks again.
        }
    }

    const Prepared& prepare(const std::string& sql) {
        if (auto it = prepared_.find(sql); it != prepared_.end())
            return it->second;
        if (prepared_.size() >= kMaxPreparedStatements) {
            PgResult done =
                exchange([&] { return PQsendQuery(conn_, "DEALLOCATE ALL"); }, Failure::NotSent);
            prepared_.clear();
        }
        Prepared statement;
        std::string numbered = numberPlaceholders(sql, statement.count);
        statement.name = "k" + std::to_string(++serial_);
        // Preparing runs nothing, so a connection lost meanwhile leaves the
        // statement unsent.
        PgResult result = exchange(
            [&] {
                return PQsendPrepare(conn_, statement.name.c_str(), numbered.c_str(), 0, nullptr);
            },
            Failure::NotSent);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw error(result.get(), Failure::NotSent);
        return prepared_.emplace(sql, std::move(statement)).first->second;
    }

    void forget(const std::string& sql) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end())
            return;
        std::string deallocate = "DEALLOCATE " + it->second.name;
        prepared_.erase(it);
        PgResult done =
            exchange([&] { return PQsendQuery(conn_, deallocate.c_str()); }, Failure::NotSent);
    }

    // Sends with send() and waits for the whole answer, at most
    // answerWithinMs_; the answer's error result if it has one, else its
    // last result. broken says what a lost connection means for the request.
    template <typename Send>
    PgResult exchange(Send send, Failure broken) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(answerWithinMs_);
        if (!send())
            throw DriverError{"Connection failure: ", trimmedMessage(PQerrorMessage(conn_)),
                              broken};
        PgResult kept;
        for (;;) {
            awaitAnswer(deadline, broken);
            PgResult next(PQgetResult(conn_));
            if (!next.get())
                break;
            if (!kept.get() || PQresultStatus(next.get()) == PGRES_FATAL_ERROR ||
                PQresultStatus(kept.get()) != PGRES_FATAL_ERROR)
                kept = std::move(next);
        }
        if (!kept.get())
            throw error(nullptr, broken);
        return kept;
    }

    void awaitAnswer(std::chrono::steady_clock::time_point deadline, Failure broken) {
        while (PQisBusy(conn_) && PQstatus(conn_) != CONNECTION_BAD) {
            int waitMs = -1;
            if (answerWithinMs_) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count();
                waitMs = static_cast<int>(std::max<long long>(left, 0));
            }
            pollfd answer{PQsocket(conn_), POLLIN, 0};
            int ready = poll(&answer, 1, waitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                // Nothing more can be asked of this session.
                close();
                throw DriverError{
                    "Connection failure: ",
                    "no answer from the server within " + std::to_string(answerWithinMs_) + " ms",
                    broken};
            }
            if (!PQconsumeInput(conn_))
                break;
        }
    }

    DriverError error(const PGresult* result, Failure broken) const {
        if (!result)
            return DriverError{"Connection failure: ", trimmedMessage(PQerrorMessage(conn_)),
                               broken};
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        std::string platform = std::string(PQresStatus(PQresultStatus(result))) +
                               (state && *state ? std::string(" ") + state : std::string()) + ": ";
        std::string description = primary ? primary : trimmedMessage(PQresultErrorMessage(result));
        if (description.empty())
            description = trimmedMessage(PQerrorMessage(conn_));
        bool lost = PQstatus(conn_) == CONNECTION_BAD || isConnectionState(state);
        return DriverError{platform, description, lost ? broken : Failure::Statement};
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
            throw error(result, Failure::Lost);
        int columns = PQnfields(result);
        int rowCount = PQntuples(result);
        std::vector<std::string> names;
        std::vector<Oid> types;
        for (int c = 0; c < columns; ++c) {
            names.emplace_back(PQfname(result, c));
            types.push_back(PQftype(result, c));
        }
        auto rows = std::make_unique<ResultSet>(std::move(names));
        // Sized once: a listing of thousands of rows would otherwise copy
        // its texts and cells each time they outgrow their room.
        std::size_t textBytes = 0;
        for (int r = 0; r < rowCount; ++r)
            for (int c = 0; c < columns; ++c)
                textBytes += static_cast<std::size_t>(PQgetlength(result, r, c));
        rows->reserve(textBytes,
                      static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columns));
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    rows->appendNull();
                    continue;
                }
                std::string_view text(PQgetvalue(result, r, c), PQgetlength(result, r, c));
                if (types[c] == kTimestampOid || types[c] == kTimestampTzOid)
                    rows->appendText(trimTimestamp(std::string(text)));
                else if (types[c] == kBoolOid)
                    rows->appendText(text == "t" ? "1" : "0");
                else
                    rows->appendText(text);
            }
        }
        out.rows = std::move(rows);
        out.affected = rowCount;
        return out;
    }

    PGconn* conn_;
    unsigned answerWithinMs_;  // 0: wait as long as it takes
    std::unordered_map<std::string, Prepared> prepared_;
    unsigned long serial_ = 0;
};

// libpq keywords that bound every wait: the connect, a statement on the
// server, and a peer that vanished without closing (keepalives while idle,
// tcp_user_timeout while data is unacknowledged). They come before the
// data-link file's own keywords, which win when given twice.
std::string timeoutKeywords(unsigned ms) {
    if (ms == 0)
        return "";
    unsigned seconds = std::max(1u, ms / 1000);
    return "connect_timeout=" + std::to_string(std::max(2u, (ms + 999) / 1000)) +
           " keepalives=1 keepalives_idle=" + std::to_string(std::max(1u, seconds / 3)) +
           " keepalives_interval=" + std::to_string(std::max(1u, seconds / 10)) +
           " keepalives_count=3 tcp_user_timeout=" + std::to_string(ms) + " ";
}

// LOCALTIMESTAMP, which stamps the rows the server dates itself, reads the
// session's zone: the first name the server knows. A name it refuses is no
// failure of the connection; when it refuses every one, the last refusal is.
void setSessionTimeZone(Connection& connection, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        try {
            connection.execute("SELECT set_config('TimeZone', ?, false)", {names[i]});
            return;
        } catch (const DriverError& e) {
            if (e.failure != Failure::Statement || i + 1 == names.size())
                throw;
        }
    }
}

}  // namespace

std::unique_ptr<Connection> connectPostgres(const ConnectionSpec& spec) {
    std::string conninfo = timeoutKeywords(spec.statementTimeoutMs) + spec.pgConninfo;
    PGconn* conn = PQconnectdb(conninfo.c_str());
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
    auto connection = std::make_unique<PostgresConnection>(conn, spec.statementTimeoutMs);
    // Date-times in ISO order and texts in UTF-8, whatever the server's defaults.
    PQsetClientEncoding(conn, "UTF8");
    connection->executeScript("SET DateStyle = 'ISO, YMD'; SET statement_timeout = " +
                              std::to_string(spec.statementTimeoutMs));
    // No just-in-time compilation (PostgreSQL 11 and later): the few
    // statements costly enough to trigger it, the stock overview's sums over
    // the whole history, spent a fifth of their time compiling for less gain.
    constexpr int kFirstVersionWithJit = 110000;
    if (PQserverVersion(conn) >= kFirstVersionWithJit)
        connection->executeScript("SET jit = off");
    setSessionTimeZone(*connection, spec.sessionTimeZones);
    return connection;
}

}  // namespace db
