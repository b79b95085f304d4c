#pragma once
// A small database for handler tests: a fresh SQLite file, or with
// KORVANE_REFTEST_PG a fresh schema on the PostgreSQL test cluster, made from
// the shipped schema file; the session, the list of logged-in users and the
// caches on top, and the CommandContext the handlers take.
//
// One object per test, on the test's thread (the session is bound to it).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/CommandContext.h"
#include "core/LoggedInUsers.h"
#include "core/ReferenceCaches.h"
#include "core/SerialLocks.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Log.h"
#include "protocol/CommandMessages.h"

namespace reftest {

// The error text the dispatcher starts a command with (its preset in the
// command list), for the command whose messages are Req and Reply; the
// commands that share both share it.
template <class Req, class Reply>
const char* PresetOf() {
    const char* preset = nullptr;
    protocol::wire::ForEachCommand([&](auto command) {
        using C = decltype(command);
        if constexpr (std::is_same_v<typename C::Request, Req> &&
                      std::is_same_v<typename C::Reply, Reply>) {
            if (!preset)
                preset = C::presetErrorText();
            else
                EXPECT_STREQ(preset, C::presetErrorText()) << "commands of one message pair";
        }
    });
    EXPECT_NE(preset, nullptr) << "no command has these messages";
    return preset ? preset : "";
}

// Connection number of the fixture's client.
inline constexpr uint32_t kConnection = 7;

bool UsesPostgres();

// Skips the test when its database is not at hand.
#define REFTEST_REQUIRE_DB(fixture)                                                             \
    do {                                                                                        \
        if (!(fixture).available())                                                             \
            GTEST_SKIP() << "needs PostgreSQL: run under scripts/with-postgres (KORVANE_PG=1)"; \
    } while (0)

// Records the log lines written while it lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    bool contains(const std::string& part) const;
    // Lines at error level that start with prefix.
    int errorsStartingWith(const std::string& prefix) const;
    std::vector<std::pair<mox::Log::Level, std::string>> lines;
};

class RefTestDb {
public:
    RefTestDb();
    ~RefTestDb();
    RefTestDb(const RefTestDb&) = delete;
    RefTestDb& operator=(const RefTestDb&) = delete;

    bool available() const { return available_; }
    // Closes the session and makes the database unreachable.
    void breakDatabase();

    // Constant fixture statements (several separated by ";"); a failure fails
    // the test.
    void sql(const std::string& statements);
    // Replaces a table by one without keys, for rows the shipped keys forbid
    // (duplicate or missing names) but older databases hold.
    void keyless(const std::string& table, const std::string& columns) {
        sql("DROP TABLE " + table + "; CREATE TABLE " + table + " (" + columns + ")");
    }
    // Rows of a query, the named columns as text ("" for NULL).
    std::vector<std::vector<std::string>> select(const std::string& query,
                                                 const std::vector<std::string>& columns);
    long long count(const std::string& query);  // first column of the first row

    // Logs a user in over the fixture's connection.
    void login(int32_t uid, int32_t authority, int32_t repertory = 0) {
        users.AddLoggedInUser(uid, authority, repertory, kConnection);
    }

    std::string workDir;  // set before the session reads its data-link file
    std::string schema;   // PostgreSQL: the test's own schema
    std::unique_ptr<db::Ostrel_QueryFromDB> db;
    core::LoggedInUsers users;
    // The server's one set of serial locks, for the handlers that take them.
    core::SerialLocks locks;
    core::ReferenceCaches refs;
    core::ServerPaths paths;  // the work directory
    std::unique_ptr<core::CommandContext> ctxPtr;
    core::CommandContext& ctx() { return *ctxPtr; }

private:
    void runScript(const std::string& statements);
    bool available_ = false;
};

}  // namespace reftest
