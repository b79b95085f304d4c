#pragma once
// The mixed load: logged-in clients that each cycle through a list of
// commands (3 → 16 → 34 → 19, say), one request at a time, optionally beside
// clients that run long commands (a large import, the stock overview) over
// and over. Each round first measures the yardstick in the same run: the
// same clients sending command 3 only, which needs no database. Reports
// replies per second, and p50/p99, the mean reply size and the unanswered
// requests per command, the mix clients' and the long clients' apart, and
// the medians over the rounds.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct MixOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8081;
    std::vector<std::string> accounts;  // one per client: mix clients first, then long ones
    std::string password;
    int clients = 20;
    std::vector<int32_t> cycle{3, 16, 34, 19};
    std::vector<int32_t> longCommands;        // one client each, after the mix clients
    std::map<int32_t, std::string> requests;  // command id → request JSON; {} otherwise
    // The request of a long client's command when it differs from the mix
    // clients' (16 over the whole list beside the mix's 16 of one day, say).
    std::map<int32_t, std::string> longRequests;
    double seconds = 10;
    int rounds = 3;
};
int Mix(const MixOptions& options);

}  // namespace bench
