#include "RefTestDb.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mox/Utility.h"

namespace reftest {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as an empty string, since a std::string must not be built from the null
// that getenv returns.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A file that cannot be opened gives an empty string, which is what SchemaScript checks for.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The shipped schema of the test's database.
std::string SchemaScript() {
    const fs::path file = fs::path(KORVANE_SOURCE_DIR) / "schema" /
                          (UsesPostgres() ? "postgresql.sql" : "sqlite.sql");
    std::string script = ReadFile(file);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(script.empty()) << "cannot read " << file;
    return script;
}

// Connection to the PostgreSQL test cluster, for creating and dropping the
// test's schema.
void PgAdmin(const std::string& statements) {
    PGconn* conn = PQconnectdb("");  // PGHOST, PGPORT, PGUSER, PGDATABASE
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << "PostgreSQL: " << PQerrorMessage(conn);
        // libpq wants PQfinish after a failed connection attempt too, or the connection object
        // leaks.
        PQfinish(conn);
        return;
    }
    // PQexec runs several statements separated by semicolons but returns only the last result, or
    // the error it stopped at. A script that ends in a query gives PGRES_TUPLES_OK.
    PGresult* r = PQexec(conn, statements.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << statements << ": " << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
}

}  // namespace

bool UsesPostgres() {
#ifdef KORVANE_REFTEST_PG
    return true;
#else
    return false;
#endif
}

RefTestDb::RefTestDb() {
    if (UsesPostgres() && Env("KORVANE_PG") != "1")
        return;
    std::string pattern = (fs::temp_directory_path() / "korvane-ref-XXXXXX").string();
    workDir = ::mkdtemp(pattern.data());
    setenv("KORVANE_WORKDIR", workDir.c_str(), 1);
    std::string init;
    if (UsesPostgres()) {
        static std::atomic<int> serial{0};
        schema = "reftest_" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
        PgAdmin("CREATE SCHEMA " + schema);
        init = "Provider=PostgreSQL;Data Source=" + Env("PGHOST") +
               ";Initial Catalog=" + Env("PGDATABASE") + ";User ID=" + Env("PGUSER") +
               ";Extended Properties=\"port=" + Env("PGPORT") +
               " options='-csearch_path=" + schema + "'\"";
    } else {
        std::ofstream(workDir + "/ref.db").flush();
        init = "Provider=SQLite;Data Source=ref.db";
    }
    std::ofstream(workDir + "/Ostrel.udl")
        << "[oledb]\n; Everything after this line is an OLE DB initstring\n"
        << init << "\n";
    runScript(SchemaScript());
    db = std::make_unique<db::Ostrel_QueryFromDB>(
        mox::currentThreadId(), db::Ostrel_QueryFromDB::Options{workDir + "/Ostrel.udl", 60000});
    paths = core::ServerPaths::InDirectory(workDir);
    ctxPtr = std::make_unique<core::CommandContext>(
        core::CommandContext{*db, users, refs, paths, kConnection});
    // Connected, as the server's first tick leaves it.
    available_ = db->open(db->connectionText());
    EXPECT_TRUE(available_) << "cannot open the test database";
}

RefTestDb::~RefTestDb() {
    // The context was built on *db and goes first; the session must be gone before its schema is
    // dropped and its directory deleted.
    ctxPtr.reset();
    db.reset();
    if (!schema.empty())
        PgAdmin("SET client_min_messages TO warning; DROP SCHEMA " + schema + " CASCADE");
    if (!workDir.empty()) {
        unsetenv("KORVANE_WORKDIR");
        std::error_code ec;
        fs::remove_all(workDir, ec);
    }
}

void RefTestDb::runScript(const std::string& statements) {
    if (UsesPostgres()) {
        // Each PgAdmin call opens a new connection, so the search path has to be set again in
        // front of every script.
        PgAdmin("SET search_path TO " + schema + ";\n" + statements);
        return;
    }
    sqlite3* conn = nullptr;
    sqlite3_open((workDir + "/ref.db").c_str(), &conn);
    char* error = nullptr;
    if (sqlite3_exec(conn, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << statements << ": " << (error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(conn);
}

LogLines::LogLines() {
    // The observer holds a pointer to this object, so the destructor has to take it out before
    // lines goes away.
    mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
        lines.emplace_back(level, text);
    });
}

LogLines::~LogLines() {
    mox::Log::setObserver({});
}

bool LogLines::contains(const std::string& part) const {
    for (const auto& [level, text] : lines)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

int LogLines::errorsStartingWith(const std::string& prefix) const {
    int n = 0;
    // With start position 0, rfind can match only at the beginning of the text.
    for (const auto& [level, text] : lines)
        if (level == mox::Log::Level::Error && text.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

void RefTestDb::breakDatabase() {
    // SQLite creates a missing file but not a missing directory, and the fixture makes no
    // directory of this name.
    std::ofstream(workDir + "/Ostrel.udl")
        << "[oledb]\n; Everything after this line is an OLE DB initstring\n"
        << "Provider=SQLite;Data Source=missing/none.db\n";
    db->close();
}

void RefTestDb::sql(const std::string& statements) {
    runScript(statements);
}

std::vector<std::vector<std::string>> RefTestDb::select(const std::string& query,
                                                        const std::vector<std::string>& columns) {
    std::vector<std::vector<std::string>> rows;
    mox::String_T errorText;
    bool ok = db->ReadRows(errorText, "\t [test] %s", query, {}, [&](const db::DbRow& row) {
        std::vector<std::string> values;
        for (const auto& column : columns) values.push_back(row.text(column.c_str()));
        rows.push_back(std::move(values));
    });
    EXPECT_TRUE(ok) << query << ": " << errorText;
    return rows;
}

long long RefTestDb::count(const std::string& query) {
    long long n = -1;
    mox::String_T errorText;
    db->ReadRows(errorText, "\t [test] %s", query, {}, [&](const db::DbRow& row) {
        if (n < 0)
            n = mox::parseDecimal(row.text("n"));
    });
    return n;
}

}  // namespace reftest
