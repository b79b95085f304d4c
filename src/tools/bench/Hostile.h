#pragma once
// Benchmarks of the server under careless and hostile clients, each beside a
// logged-in client whose command 3 is timed. Every mode first measures that
// client alone (the yardstick), then with the hostile load, in the same run.
//
//   partial: many connections that never log in each hold part of a frame;
//            reports the server's resident memory against the buffer budget
//            and whether the logged-in client is still served.
//   flood:   one connection that never logs in sends 10-byte frames as fast
//            as it can; reports the logged-in client's p50/p99 and how many
//            of its requests went unanswered. With --connections N, N
//            connections that never log in each keep --in-flight version
//            checks on the wire instead.
//   unread:  logged-in connections each send requests of a command with a
//            large reply (command 4) and read nothing; reports the server's
//            resident memory against the buffer budget, whether the logged-in
//            client is still served, and then whether every reply arrives
//            once they read.
//   loginflood: connections that never log in each send logins with a wrong
//            password, the next as soon as the reply comes, for the accounts
//            named in turn and, with --sources N, from the source addresses
//            127.0.0.2 … 127.0.0.(N+1) in turn; reports the logged-in
//            client's p50/p99 likewise.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The resident memory of process pid in kB (VmRSS), -1 when there is none.
long ResidentKb(int pid);

struct HostileTarget {
    std::string host = "127.0.0.1";
    uint16_t port = 8081;
    std::string account;   // logged in for the timed client
    std::string password;  // from KORVANE_PASSWORD
};

struct PartialOptions {
    int pid = 0;
    int connections = 2000;
    uint32_t frameBytes = 65536;  // the length each holder announces
    long long budgetBytes = 268435456;
    double settleSeconds = 3;
    int requests = 200;
    // Non-empty: the holders log in first, as this followed by 0, 1, 2 …,
    // with the timed client's password.
    std::string holderAccountPrefix;
};
int PartialFrames(const HostileTarget& target, const PartialOptions& options);

struct UnreadOptions {
    int pid = 0;
    int connections = 20;
    int command = 4;
    int requestsEach = 64;  // sent at once by each connection
    long long budgetBytes = 268435456;
    double settleSeconds = 10;
    int requests = 200;               // of the timed client, alone and beside them
    std::string readerAccountPrefix;  // they log in as this followed by 0, 1, 2 …
};
int UnreadReplies(const HostileTarget& target, const UnreadOptions& options);

struct FloodOptions {
    double seconds = 10;
    int intervalMs = 5;   // between two requests of the timed client
    int connections = 0;  // 0: one connection sending 10-byte frames
    int inFlight = 4;     // version checks each of those connections keeps sent
};
int Flood(const HostileTarget& target, const FloodOptions& options);

struct LoginFloodOptions {
    double seconds = 10;
    int intervalMs = 5;                 // between two requests of the timed client
    int connections = 10;               // each sending wrong-password logins
    std::vector<std::string> accounts;  // guessed at, connection i the i-th in turn
    int sources = 0;                    // 0: the default source address
};
int LoginFlood(const HostileTarget& target, const LoginFloodOptions& options);

}  // namespace bench
