#pragma once
// The real korvane-server binary for end-to-end tests: copied into a fresh
// folder with its own INI file (IP=127.0.0.1, a free port), a data-link file
// and a SQLite database, started, and waited for until it listens. Its
// console output is collected so tests can wait for log lines.
//
// One object per test; not shared between threads except that output() and
// waitForOutput() may be called from any thread.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/KorvaneClient.h"

namespace korvane::test {

struct ServerOptions {
    // Lines added to the INI file after the generated ones, e.g.
    // "[Database]\nMaxOfRecvCmdQueue=0\n".
    std::string extraIni;
    // False: the data-link file names a database that does not exist, so
    // the server runs with its database down.
    bool withDatabase = true;
    // The database made with korvane-dbtool init --demo (the demo users'
    // passwords are unknown: set them with korvane-dbtool user passwd).
    bool demoData = false;
    // SQL run against the new database before the server starts.
    std::vector<std::string> seedSql;
    // Files written into the server's folder before it starts: path relative
    // to it (folders are made), content.
    std::vector<std::pair<std::string, std::string>> files;
};

// A port nobody listens on right now. The kernel hands out ephemeral ports
// in turn, so the next bind of the server is very unlikely to collide.
uint16_t FreePort();

// The path of a built binary of this build tree ("src/host/korvane-server").
std::filesystem::path BuiltBinary(const std::string& relativePath);

class ServerFixture {
public:
    explicit ServerFixture(ServerOptions options = {});
    ~ServerFixture();
    ServerFixture(const ServerFixture&) = delete;
    ServerFixture& operator=(const ServerFixture&) = delete;

    // False when the server did not come up; startError() says why.
    bool started() const { return started_; }
    const std::string& startError() const { return startError_; }

    uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& dir() const { return dir_; }
    const std::filesystem::path& databasePath() const { return database_; }

    // A new connection to the server (check isConnected()).
    cli::KorvaneClient connect(int timeoutMs = 5000) const;

    // Everything the server printed so far.
    std::string output() const;
    // Waits until the output after position from contains needle; returns
    // the position just after it, or std::string::npos after timeoutMs (a
    // safety net, not a measurement).
    std::size_t waitForOutput(std::string_view needle, std::size_t from = 0,
                              int timeoutMs = 10000) const;
    // Number of times needle occurs in the output.
    std::size_t countInOutput(std::string_view needle) const;

    // Stops the server (SIGTERM) and waits for it and for the last of its
    // output; returns its exit code.
    int stop();

    // Runs statements against the server's SQLite database.
    static void RunSql(const std::filesystem::path& database, const std::vector<std::string>& sql);

private:
    bool launch(const std::filesystem::path& binary);
    void readOutput(int fd);

    std::filesystem::path dir_;
    std::filesystem::path database_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    bool started_ = false;
    std::string startError_;

    mutable std::mutex mutex_;  // protects output_ and outputClosed_
    mutable std::condition_variable outputChanged_;
    std::string output_;
    bool outputClosed_ = false;
    std::thread reader_;
};

// Users that SeedUsersSql() adds.
struct TestUser {
    const char* account;
    const char* password;
    int uid;
    int authority;
    int repertory;
};
inline constexpr TestUser kAdmin{"admin", "secret", 7, 3, 1};
inline constexpr TestUser kClerk{"clerk", "pa'ss", 8, 1, 0};
inline constexpr TestUser kQuoted{"o'neil", "x\"y'", 9, 4, 2};
inline constexpr const char* kWarehouse1 = "苏州仓";
inline constexpr const char* kWarehouse2 = "上海仓";

// Inserts the three users above and warehouses 1 and 2.
std::vector<std::string> SeedUsersSql();

// SeedUsersSql() plus the shipper sf (顺丰) and the real item I-RED (红色杯)
// shipped by it, priced 30.
std::vector<std::string> SeedShopSql();

// The client time text of now, as a client sends it at login.
std::string LocalTimeText(long long offsetSeconds = 0);

}  // namespace korvane::test
