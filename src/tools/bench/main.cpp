// korvane-bench: load a running server and report what it sustains.
//
//   korvane-bench load --connections N --in-flight K --seconds T --command ID [--json REQ]
//                      [--login ACCOUNT[,ACCOUNT...]] [--rounds R]
//       N connections keep up to K requests in flight in total, each sending
//       its next request as soon as a reply comes back. Every round measures
//       the server and then, as the yardstick, a minimal TCP ping-pong with
//       the same client, frame sizes and requests in flight. Prints replies
//       per second, p50/p99 latency and the requests left unanswered of
//       each, and their medians over the rounds.
//   korvane-bench mix --login A1,A2,... --clients 20 --cycle 3,16,34,19
//                     [--long 33 --long 14] [--request ID=JSON|ID=@FILE ...]
//                     [--long-request ID=JSON|ID=@FILE ...]
//                     [--seconds T --rounds R]
//       logged-in clients cycling through commands one request at a time,
//       beside clients that run long commands over and over (Mix.h); the
//       yardstick is the same clients sending command 3 in the same round.
//   korvane-bench idle --pid PID --connections 1000
//       the growth of the server's resident memory (VmRSS) for that many
//       idle connections.
//   korvane-bench partial --pid PID --login ACCOUNT [--connections N --budget B]
//   korvane-bench unread --pid PID --login ACCOUNT --readers-login PREFIX
//                        [--connections 20 --requests-each 64 --command 4 --budget B]
//   korvane-bench flood --login ACCOUNT [--seconds T] [--connections N --in-flight K]
//   korvane-bench loginflood --login ACCOUNT --account GUESSED[,GUESSED...]
//                            [--connections N] [--sources S]
//       hostile clients beside a logged-in one (Hostile.h); the password is
//       read from KORVANE_PASSWORD.
//   korvane-bench logflood --log-dir DIR --seconds 10 --command 4
//       one connection that never logs in sends 10-byte frames (the command
//       id and no message) as fast as the server takes them; prints the bytes
//       sent and how much the files in the server's log folder grew.
//   korvane-bench cpu --pid PID --seconds 10 [--connections N]
//       the CPU time the server spends while nothing is asked of it.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "Hostile.h"
#include "Mix.h"
#include "PingPong.h"
#include "cli/ClientSession.h"
#include "cli/KorvaneClient.h"
#include "protocol/Frame.h"

namespace {

using Clock = std::chrono::steady_clock;
using cli::KorvaneClient;

constexpr int kConnectMs = 5000;
constexpr int kDrainMs = 5000;

struct Target {
    std::string host = "127.0.0.1";
    uint16_t port = 8081;
};

struct ConnectionResult {
    uint64_t sent = 0;
    uint64_t answered = 0;
    std::vector<double> latenciesMs;
    bool lost = false;
};

// A connection ready to be loaded: connected, logged in when asked, with the
// request bytes it sends (the user id filled in for its own user).
struct Prepared {
    KorvaneClient client;
    std::string message;
};

// One connection with window requests in flight. Replies of one connection
// come back in request order, so the send times form a queue.
void RunConnection(Prepared& connection, int32_t commandId, int window,
                   Clock::time_point stopSending, ConnectionResult& result) {
    KorvaneClient& client = connection.client;
    std::vector<Clock::time_point> sendTimes;
    sendTimes.reserve(1 << 16);
    std::size_t oldest = 0;
    auto send = [&] {
        // Taken before the write: on the loopback the reply may be on its
        // way before the write call has returned.
        sendTimes.push_back(Clock::now());
        if (!client.sendRequest(commandId, connection.message))
            return false;
        ++result.sent;
        return true;
    };
    for (int i = 0; i < window; ++i)
        if (!send()) {
            result.lost = true;
            return;
        }
    for (;;) {
        const bool sending = Clock::now() < stopSending;
        if (!sending && result.answered == result.sent)
            return;
        protocol::CCmdKorvaneReply reply;
        const auto wait = client.receiveReply(reply, sending ? 1000 : kDrainMs);
        if (wait == KorvaneClient::Wait::Timeout) {
            if (sending)
                continue;
            return;  // the rest stays unanswered
        }
        if (wait != KorvaneClient::Wait::Frame) {
            result.lost = true;
            return;
        }
        const auto now = Clock::now();
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(now - sendTimes[oldest++]).count());
        ++result.answered;
        if (now < stopSending && !send()) {
            result.lost = true;
            return;
        }
    }
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return Percentile(values, 0.5);
}

struct Figures {
    double repliesPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    uint64_t sent = 0;
    uint64_t unanswered = 0;
    uint64_t lost = 0;
};

Figures Measure(std::vector<Prepared>& connections, int32_t commandId, int inFlight,
                double seconds) {
    const int n = static_cast<int>(connections.size());
    std::vector<ConnectionResult> results(connections.size());
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto stopSending =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < n; ++i) {
        const int window = inFlight / n + (i < inFlight % n ? 1 : 0);
        threads.emplace_back(RunConnection, std::ref(connections[i]), commandId, window,
                             stopSending, std::ref(results[i]));
    }
    for (auto& t : threads) t.join();
    const double elapsed =
        std::chrono::duration<double>(std::min(Clock::now(), stopSending) - start).count();

    Figures f;
    uint64_t answered = 0;
    std::vector<double> latencies;
    for (auto& r : results) {
        f.sent += r.sent;
        answered += r.answered;
        f.lost += r.lost ? 1 : 0;
        latencies.insert(latencies.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    std::sort(latencies.begin(), latencies.end());
    f.repliesPerSecond = static_cast<double>(answered) / elapsed;
    f.p50Ms = Percentile(latencies, 0.50);
    f.p99Ms = Percentile(latencies, 0.99);
    f.unanswered = f.sent - answered;
    return f;
}

std::vector<std::string> SplitAccounts(const std::string& list) {
    std::vector<std::string> accounts;
    std::stringstream in(list);
    for (std::string account; std::getline(in, account, ',');)
        if (!account.empty())
            accounts.push_back(account);
    return accounts;
}

struct LoadOptions {
    int connections = 10;
    int inFlight = 500;
    double seconds = 10;
    int32_t commandId = 3;
    std::string json;
    std::string login;
    int rounds = 1;
};

// Connects n times to target; with accounts, connection i logs in as account
// i modulo their number (a user is logged in over one connection at a time,
// so n connections want n accounts).
bool Prepare(const Target& target, const LoadOptions& options,
             const nlohmann::ordered_json& request, const std::vector<std::string>& accounts,
             const std::string& password, std::vector<Prepared>& out) {
    out.clear();
    for (int i = 0; i < options.connections; ++i) {
        KorvaneClient client;
        if (!client.connect(target.host, target.port, kConnectMs)) {
            std::cerr << "korvane-bench: connect failed: " << client.error() << "\n";
            return false;
        }
        cli::ClientSession session(std::move(client));
        if (!accounts.empty()) {
            const std::string& account = accounts[static_cast<std::size_t>(i) % accounts.size()];
            auto reply = session.login(account, password, kConnectMs);
            const std::string error = reply ? reply->value("error_text", std::string("?")) : "";
            if (!reply || !error.empty()) {
                std::cerr << "korvane-bench: login of " << account
                          << " refused: " << (reply ? error : std::string("no reply")) << "\n";
                return false;
            }
        }
        Prepared prepared;
        prepared.message = session.requestBytes(options.commandId, request);
        prepared.client = std::move(session.client());
        out.push_back(std::move(prepared));
    }
    return true;
}

// The whole reply frame of the command as the server sends it, for the
// ping-pong to answer with.
std::optional<std::string> SampleReplyFrame(Prepared& connection, int32_t commandId) {
    if (!connection.client.sendRequest(commandId, connection.message))
        return std::nullopt;
    protocol::CCmdKorvaneReply reply;
    if (connection.client.receiveReply(reply, kDrainMs) != KorvaneClient::Wait::Frame)
        return std::nullopt;
    return protocol::wire::EncodeEnvelopeFrame(reply);
}

void PrintFigures(const char* what, const Figures& f) {
    std::printf("  %-10s %9.0f replies/s  p50 %8.3f ms  p99 %8.3f ms  sent %llu  unanswered %llu",
                what, f.repliesPerSecond, f.p50Ms, f.p99Ms, static_cast<unsigned long long>(f.sent),
                static_cast<unsigned long long>(f.unanswered));
    if (f.lost)
        std::printf("  connections lost %llu", static_cast<unsigned long long>(f.lost));
    std::printf("\n");
}

int Load(const Target& target, const LoadOptions& options) {
    nlohmann::ordered_json request;
    try {
        request = options.json.empty() ? nlohmann::ordered_json::object()
                                       : nlohmann::ordered_json::parse(options.json);
        cli::RequestBytesFromJson(options.commandId, request);
    } catch (const std::exception& e) {
        std::cerr << "korvane-bench: " << e.what() << "\n";
        return 2;
    }
    if (options.connections < 1 || options.inFlight < options.connections || options.rounds < 1) {
        std::cerr << "korvane-bench: need at least one request in flight per connection\n";
        return 2;
    }
    const std::vector<std::string> accounts = SplitAccounts(options.login);
    std::string password;
    if (!accounts.empty()) {
        const char* fromEnvironment = std::getenv("KORVANE_PASSWORD");
        if (!fromEnvironment) {
            std::cerr << "korvane-bench: --login takes the password from KORVANE_PASSWORD\n";
            return 2;
        }
        password = fromEnvironment;
    }

    std::vector<Prepared> server;
    if (!Prepare(target, options, request, accounts, password, server))
        return 1;
    const auto replyFrame = SampleReplyFrame(server.front(), options.commandId);
    if (!replyFrame) {
        std::cerr << "korvane-bench: command " << options.commandId << " got no reply\n";
        return 1;
    }
    bench::PingPongServer pingPong(*replyFrame);
    if (!pingPong.start()) {
        std::cerr << "korvane-bench: the ping-pong server could not listen\n";
        return 1;
    }
    std::vector<Prepared> yardstick;
    const Target loopback{"127.0.0.1", pingPong.port()};
    if (!Prepare(loopback, options, nlohmann::ordered_json::object(), {}, "", yardstick))
        return 1;
    for (std::size_t i = 0; i < yardstick.size(); ++i) yardstick[i].message = server[i].message;

    std::printf(
        "command %d, %d connections, %d in flight, %.1f s a round, %d round(s); "
        "request frame %zu bytes, reply frame %zu bytes\n",
        options.commandId, options.connections, options.inFlight, options.seconds, options.rounds,
        protocol::wire::kFrameHeaderBytes + protocol::wire::kEnvelopeCommandIdBytes +
            server.front().message.size(),
        replyFrame->size());
    std::vector<double> rate, p50, p99, pingRate, pingP50, pingP99;
    uint64_t unanswered = 0, lost = 0;
    for (int round = 1; round <= options.rounds; ++round) {
        const Figures s = Measure(server, options.commandId, options.inFlight, options.seconds);
        const Figures y = Measure(yardstick, options.commandId, options.inFlight, options.seconds);
        std::printf("round %d\n", round);
        PrintFigures("server", s);
        PrintFigures("ping-pong", y);
        rate.push_back(s.repliesPerSecond);
        p50.push_back(s.p50Ms);
        p99.push_back(s.p99Ms);
        pingRate.push_back(y.repliesPerSecond);
        pingP50.push_back(y.p50Ms);
        pingP99.push_back(y.p99Ms);
        unanswered += s.unanswered;
        lost += s.lost;
        if (s.lost)
            break;
    }
    std::printf("median\n");
    std::printf("  %-10s %9.0f replies/s  p50 %8.3f ms  p99 %8.3f ms\n", "server", Median(rate),
                Median(p50), Median(p99));
    std::printf("  %-10s %9.0f replies/s  p50 %8.3f ms  p99 %8.3f ms\n", "ping-pong",
                Median(pingRate), Median(pingP50), Median(pingP99));
    std::printf("  server p50 / ping-pong p50: %.2f\n", Median(p50) / Median(pingP50));
    std::printf("  server unanswered %llu, connections lost %llu\n",
                static_cast<unsigned long long>(unanswered), static_cast<unsigned long long>(lost));
    return lost ? 1 : 0;
}

// Sockets the server process holds open: shows whether it has accepted them.
long SocketCount(int pid) {
    long count = 0;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        auto target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && target.string().rfind("socket:", 0) == 0)
            ++count;
    }
    return count;
}

using bench::ResidentKb;

bool OpenIdle(const Target& target, int connections, std::vector<KorvaneClient>& clients) {
    clients.resize(static_cast<std::size_t>(connections));
    for (auto& c : clients) {
        if (!c.connect(target.host, target.port, kConnectMs)) {
            std::cerr << "korvane-bench: connect failed: " << c.error() << "\n";
            return false;
        }
    }
    return true;
}

int Idle(const Target& target, int pid, int connections, double settleSeconds) {
    const long before = ResidentKb(pid);
    const long socketsBefore = SocketCount(pid);
    if (before < 0) {
        std::cerr << "korvane-bench: no process " << pid << "\n";
        return 2;
    }
    std::vector<KorvaneClient> clients;
    if (!OpenIdle(target, connections, clients))
        return 1;
    // The server accepts in its own time; this is a measurement, not a test.
    std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
    const long after = ResidentKb(pid);
    std::printf(
        "%d idle connections: VmRSS %ld kB -> %ld kB, growth %.1f MB "
        "(server sockets %ld -> %ld)\n",
        connections, before, after, static_cast<double>(after - before) / 1024.0, socketsBefore,
        SocketCount(pid));
    return 0;
}

uint64_t FolderBytes(const std::string& dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code sizeError;
        const auto size = entry.file_size(sizeError);
        if (!sizeError)
            total += size;
    }
    return total;
}

int LogFlood(const Target& target, const std::string& logDir, double seconds, int32_t commandId,
             double settleSeconds) {
    if (!std::filesystem::is_directory(logDir)) {
        std::cerr << "korvane-bench: no folder " << logDir << "\n";
        return 2;
    }
    cli::KorvaneClient client;
    if (!client.connect(target.host, target.port, 5000)) {
        std::cerr << "korvane-bench: connect failed: " << client.error() << "\n";
        return 1;
    }
    // A burst of frames per write: the length 6, head type 270, the id.
    std::string frame("\x06\x00\x00\x00\x0e\x01", 6);
    for (int i = 0; i < 4; ++i)
        frame += static_cast<char>((static_cast<uint32_t>(commandId) >> (8 * i)) & 0xFF);
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += frame;

    const uint64_t before = FolderBytes(logDir);
    const auto start = Clock::now();
    const auto stop =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    uint64_t sent = 0;
    bool lost = false;
    while (Clock::now() < stop) {
        if (!client.sendRaw(burst)) {
            lost = true;
            break;
        }
        sent += burst.size();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    client.close();
    // The log writes its lines out within a second; the counts of held-back
    // lines are told when their second is over.
    std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
    const uint64_t after = FolderBytes(logDir);
    std::printf("command %d, 10-byte frames for %.1f s%s\n", commandId, elapsed,
                lost ? " (connection lost)" : "");
    std::printf("sent         %.2f MB (%llu frames)\n", static_cast<double>(sent) / 1e6,
                static_cast<unsigned long long>(sent / frame.size()));
    std::printf("log growth   %.3f MB\n", static_cast<double>(after - before) / 1e6);
    return lost ? 1 : 0;
}

// User plus system time of every thread of the process, in clock ticks
// (fields 14 and 15 of /proc/PID/stat; the name in field 2 may hold blanks).
std::optional<long long> CpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Field 3 (state) is the first after the name.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            utime = std::stoll(field);
        if (number == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

int Cpu(const Target& target, int pid, int connections, double seconds) {
    std::vector<KorvaneClient> clients;
    if (connections > 0 && !OpenIdle(target, connections, clients))
        return 1;
    const auto before = CpuTicks(pid);
    if (!before) {
        std::cerr << "korvane-bench: no process " << pid << "\n";
        return 2;
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = CpuTicks(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!after) {
        std::cerr << "korvane-bench: process " << pid << " ended\n";
        return 1;
    }
    const double cpuSeconds =
        static_cast<double>(*after - *before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::printf(
        "idle for %.1f s with %d connection(s): CPU time %.3f s = %.2f %% of one core "
        "(resolution %.0f ms)\n",
        wall, connections, cpuSeconds, 100.0 * cpuSeconds / wall,
        1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    return 0;
}

void RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// ID=JSON or ID=@FILE into requests; false (with the reason) otherwise.
bool ParseRequest(const std::string& r, std::map<int32_t, std::string>& requests) {
    const auto eq = r.find('=');
    if (eq == std::string::npos) {
        std::cerr << "korvane-bench: --request wants ID=JSON\n";
        return false;
    }
    std::string json = r.substr(eq + 1);
    if (json.starts_with('@')) {
        std::ifstream in(json.substr(1), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::cerr << "korvane-bench: cannot read " << json.substr(1) << "\n";
            return false;
        }
        json = text.str();
    }
    requests[std::stoi(r.substr(0, eq))] = std::move(json);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Loads a running Korvane server and reports what it sustains.", "korvane-bench"};
    app.require_subcommand(1);
    app.fallthrough();
    Target target;
    app.add_option("--host", target.host)->capture_default_str();
    app.add_option("--port", target.port)->capture_default_str();

    LoadOptions load;
    CLI::App* loadCommand =
        app.add_subcommand("load", "replies per second and latency of one command");
    loadCommand->add_option("--connections", load.connections)->capture_default_str();
    loadCommand->add_option("--in-flight", load.inFlight, "requests in flight in total")
        ->capture_default_str();
    loadCommand->add_option("--seconds", load.seconds, "seconds a round")->capture_default_str();
    loadCommand->add_option("--command", load.commandId)->capture_default_str();
    loadCommand->add_option("--json", load.json, "request fields as a JSON object");
    loadCommand->add_option("--login", load.login,
                            "log every connection in first, as these accounts in turn "
                            "(comma-separated); the password comes from KORVANE_PASSWORD");
    loadCommand->add_option("--rounds", load.rounds, "rounds of server and ping-pong")
        ->capture_default_str();

    bench::MixOptions mixOptions;
    std::string mixLogins;
    std::vector<std::string> mixRequests, mixLongRequests;
    CLI::App* mix = app.add_subcommand("mix", "a mix of commands beside long ones");
    mix->add_option("--login", mixLogins,
                    "one account per client (comma-separated), mix "
                    "clients first; the password comes from KORVANE_PASSWORD")
        ->required();
    mix->add_option("--clients", mixOptions.clients)->capture_default_str();
    mix->add_option("--cycle", mixOptions.cycle, "commands each client cycles through")
        ->delimiter(',');
    mix->add_option("--long", mixOptions.longCommands,
                    "a client that runs this command over "
                    "and over (repeatable)");
    mix->add_option("--request", mixRequests,
                    "ID=JSON or ID=@FILE: the request of a command (repeatable); a file "
                    "holds requests too large for an argument (an import)");
    mix->add_option("--long-request", mixLongRequests,
                    "ID=JSON or ID=@FILE: the request of a long client's command, when it "
                    "is not that of --request (repeatable)");
    mix->add_option("--seconds", mixOptions.seconds)->capture_default_str();
    mix->add_option("--rounds", mixOptions.rounds)->capture_default_str();

    int pid = 0;
    int idleConnections = 1000;
    double settle = 2;
    CLI::App* idle = app.add_subcommand("idle", "resident memory growth for idle connections");
    idle->add_option("--pid", pid, "the server's process id")->required();
    idle->add_option("--connections", idleConnections)->capture_default_str();
    idle->add_option("--settle", settle, "seconds to wait before measuring")->capture_default_str();

    bench::HostileTarget hostile;
    bench::PartialOptions partialOptions;
    CLI::App* partial =
        app.add_subcommand("partial", "memory and service with many partial frames held");
    partial->add_option("--pid", partialOptions.pid, "the server's process id")->required();
    partial->add_option("--login", hostile.account, "account of the timed client")->required();
    partial->add_option("--connections", partialOptions.connections)->capture_default_str();
    partial->add_option("--frame-bytes", partialOptions.frameBytes)->capture_default_str();
    partial->add_option("--budget", partialOptions.budgetBytes, "the server's MaxBufferedBytes")
        ->capture_default_str();
    partial->add_option("--settle", partialOptions.settleSeconds)->capture_default_str();
    partial->add_option("--holders-login", partialOptions.holderAccountPrefix,
                        "holders log in first as PREFIX0, PREFIX1 … (password KORVANE_PASSWORD)");
    bench::UnreadOptions unreadOptions;
    CLI::App* unread =
        app.add_subcommand("unread", "memory and service with replies that clients do not read");
    unread->add_option("--pid", unreadOptions.pid, "the server's process id")->required();
    unread->add_option("--login", hostile.account, "account of the timed client")->required();
    unread
        ->add_option("--readers-login", unreadOptions.readerAccountPrefix,
                     "they log in as PREFIX0, PREFIX1 … (password KORVANE_PASSWORD)")
        ->required();
    unread->add_option("--connections", unreadOptions.connections)->capture_default_str();
    unread->add_option("--requests-each", unreadOptions.requestsEach)->capture_default_str();
    unread->add_option("--command", unreadOptions.command)->capture_default_str();
    unread->add_option("--budget", unreadOptions.budgetBytes, "the server's MaxBufferedBytes")
        ->capture_default_str();
    unread->add_option("--settle", unreadOptions.settleSeconds)->capture_default_str();
    bench::FloodOptions floodOptions;
    CLI::App* flood = app.add_subcommand("flood", "a logged-in client beside a flood");
    flood->add_option("--login", hostile.account, "account of the timed client")->required();
    flood->add_option("--seconds", floodOptions.seconds)->capture_default_str();
    flood->add_option("--interval-ms", floodOptions.intervalMs)->capture_default_str();
    flood
        ->add_option("--connections", floodOptions.connections,
                     "connections without a login pipelining version checks; 0: one sending "
                     "10-byte frames")
        ->capture_default_str();
    flood->add_option("--in-flight", floodOptions.inFlight)->capture_default_str();

    bench::LoginFloodOptions loginFloodOptions;
    CLI::App* loginFlood =
        app.add_subcommand("loginflood", "a logged-in client beside wrong-password logins");
    loginFlood->add_option("--login", hostile.account, "account of the timed client")->required();
    std::string guessedAccounts;
    loginFlood->add_option("--account", guessedAccounts, "the accounts guessed at, in turn")
        ->required();
    loginFlood
        ->add_option("--sources", loginFloodOptions.sources,
                     "source addresses 127.0.0.2 … in turn; 0: the default one")
        ->capture_default_str();
    loginFlood->add_option("--connections", loginFloodOptions.connections)->capture_default_str();
    loginFlood->add_option("--seconds", loginFloodOptions.seconds)->capture_default_str();
    loginFlood->add_option("--interval-ms", loginFloodOptions.intervalMs)->capture_default_str();

    std::string logDir;
    int logFloodCommand = 4;
    double logFloodSeconds = 10, logFloodSettle = 3;
    CLI::App* logFlood = app.add_subcommand(
        "logflood", "log growth for a flood of frames from a connection never logged in");
    logFlood->add_option("--log-dir", logDir, "the server's log folder")->required();
    logFlood->add_option("--seconds", logFloodSeconds)->capture_default_str();
    logFlood->add_option("--command", logFloodCommand, "a command that needs a login")
        ->capture_default_str();
    logFlood->add_option("--settle", logFloodSettle, "seconds to wait before measuring")
        ->capture_default_str();

    int cpuConnections = 0;
    double cpuSeconds = 10;
    CLI::App* cpu = app.add_subcommand("cpu", "CPU time of the server while it is idle");
    cpu->add_option("--pid", pid, "the server's process id")->required();
    cpu->add_option("--seconds", cpuSeconds)->capture_default_str();
    cpu->add_option("--connections", cpuConnections, "idle connections held open meanwhile")
        ->capture_default_str();

    CLI11_PARSE(app, argc, argv);
    RaiseFileLimit();
    if (*loadCommand)
        return Load(target, load);
    if (*mix) {
        mixOptions.host = target.host;
        mixOptions.port = target.port;
        mixOptions.accounts = SplitAccounts(mixLogins);
        if (const char* password = std::getenv("KORVANE_PASSWORD"))
            mixOptions.password = password;
        for (const auto& [texts, into] : {std::pair{&mixRequests, &mixOptions.requests},
                                          std::pair{&mixLongRequests, &mixOptions.longRequests}})
            for (const std::string& r : *texts)
                if (!ParseRequest(r, *into))
                    return 2;
        return bench::Mix(mixOptions);
    }
    if (*cpu)
        return Cpu(target, pid, cpuConnections, cpuSeconds);
    if (*logFlood)
        return LogFlood(target, logDir, logFloodSeconds, logFloodCommand, logFloodSettle);
    if (*partial || *flood || *loginFlood || *unread) {
        hostile.host = target.host;
        hostile.port = target.port;
        if (const char* password = std::getenv("KORVANE_PASSWORD"))
            hostile.password = password;
        if (*loginFlood) {
            loginFloodOptions.accounts = SplitAccounts(guessedAccounts);
            return bench::LoginFlood(hostile, loginFloodOptions);
        }
        if (*unread)
            return bench::UnreadReplies(hostile, unreadOptions);
        return *partial ? bench::PartialFrames(hostile, partialOptions)
                        : bench::Flood(hostile, floodOptions);
    }
    return Idle(target, pid, idleConnections, settle);
}
