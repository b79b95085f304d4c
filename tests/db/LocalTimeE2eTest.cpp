// The date-time PostgreSQL stamps a row with is the server's local time,
// through the real server binary, whose time zone differs from the
// database server's.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "ServerFixture.h"
#include "SessionCalls.h"
#include "db/Ado.h"
#include "mox/Utility.h"

namespace {

using json = nlohmann::ordered_json;

// Statements on the test cluster; the first value of the first row.
std::string Pg(const std::string& statements) {
    PGconn* conn = PQconnectdb("");  // PGHOST, PGPORT, PGUSER, PGDATABASE
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << "PostgreSQL: " << PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, statements.c_str());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            value = PQgetvalue(r, 0, 0);
        else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            ADD_FAILURE() << statements.substr(0, 200) << ": " << PQerrorMessage(conn);
        PQclear(r);
    }
    PQfinish(conn);
    return value;
}

std::string LocalText(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The server process takes TZ from the test; the test's own clock reads it
// too while it is set.
class ZoneOfTheTest {
public:
    explicit ZoneOfTheTest(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneOfTheTest() {
        ::unsetenv("TZ");
        ::tzset();
    }
};

TEST(LocalTimeE2e, ARowTheDatabaseDatesCarriesTheServersLocalTime) {
    KORVANE_REQUIRE_PG();
    // A zone whose offset now differs from the cluster's own.
    const std::string clusterOffset = Pg("SELECT EXTRACT(TIMEZONE FROM now())::int");
    const char* zone = clusterOffset == "20700" ? "America/St_Johns" : "Asia/Kathmandu";
    const std::string schema = "localtime_" + std::to_string(::getpid());
    std::ifstream file(std::filesystem::path(KORVANE_SOURCE_DIR) / "schema" / "postgresql.sql");
    std::stringstream script;
    script << file.rdbuf();
    std::string seed;
    for (const auto& sql : korvane::test::SeedUsersSql()) seed += sql + ";\n";
    Pg("CREATE SCHEMA " + schema + "; SET search_path TO " + schema + ";\n" + script.str() + seed);

    ZoneOfTheTest inZone(zone);
    korvane::test::ServerOptions options;
    // The test's own schema on the cluster in place of the SQLite file.
    options.files.push_back({"Ostrel.udl",
                             "[oledb]\n; Everything after this line is an OLE DB initstring\n"
                             "Provider=PostgreSQL;Data Source=" +
                                 dbtest::env("PGHOST") + ";Initial Catalog=" +
                                 dbtest::env("PGDATABASE") + ";User ID=" + dbtest::env("PGUSER") +
                                 ";Extended Properties=\"port=" + dbtest::env("PGPORT") +
                                 " options='-csearch_path=" + schema + "'\"\n"});
    {
        korvane::test::ServerFixture server(options);
        ASSERT_TRUE(server.started()) << server.startError();
        cli::ClientSession admin = korvane::test::LoggedIn(server, korvane::test::kAdmin);
        const std::time_t before = std::time(nullptr);
        const json stored = korvane::test::Call(
            admin, 47,
            {{"reprint_send_number", "2026-03-05-002"}, {"send_number", "2026-03-05-001"}});
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ("0", stored["error_text"]) << server.output();
        const json listed =
            korvane::test::Call(admin, 46, {{"user_id", korvane::test::kAdmin.uid}});
        ASSERT_EQ(1u, listed["add_dates"].size()) << listed.dump();
        const std::string addDate = listed["add_dates"][0];
        EXPECT_LE(LocalText(before), addDate) << zone;
        // LOCALTIMESTAMP(0) rounds to the nearest second.
        EXPECT_GE(LocalText(after + 1), addDate) << zone;
    }
    Pg("SET client_min_messages TO warning; DROP SCHEMA " + schema + " CASCADE");
}

// The host names the zone first and the current offset last; a name the
// database server does not know gives way to the next.
TEST(SessionTimeZone, TheFirstNameTheServerTakesIsTheSessionsZone) {
    KORVANE_REQUIRE_PG();
    const std::string clusterZone = Pg("SHOW TimeZone");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string zone;  // "": the open fails
    };
    const Case cases[] = {
        {"a name", {"Asia/Kathmandu", "<+0545>-05:45"}, "Asia/Kathmandu"},
        {"an unknown name, then the offset", {"Nowhere/Town", "<+0545>-05:45"}, "<+0545>-05:45"},
        {"none: the server's own", {}, clusterZone},
        {"nothing the server takes", {"Nowhere/Town"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::LogRecorder log;
        db::AdoDatabase db(mox::currentThreadId());
        db.setSessionTimeZones(c.names);
        const bool opened = db.open(dbtest::pgInitString());
        ASSERT_EQ(!c.zone.empty(), opened);
        if (!opened) {
            EXPECT_TRUE(log.contains("Nowhere/Town"));
            continue;
        }
        db::AdoRecordset rs;
        db.execute("SELECT current_setting('TimeZone') AS zone", rs);
        mox::String_T zone;
        rs.getFieldValue("zone", zone);
        EXPECT_EQ(c.zone, zone);
    }
}

}  // namespace
