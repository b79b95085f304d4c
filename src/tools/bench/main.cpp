// korvane-bench: load a running server and report what it sustains.
//
//   korvane-bench load --connections N --in-flight K --seconds T --command ID [--json REQ]
//       N connections keep up to K requests in flight in total, each sending
//       its next request as soon as a reply comes back. Prints replies per
//       second, p50/p99 latency and the requests left unanswered.
//   korvane-bench idle --pid PID --connections 1000
//       the growth of the server's resident memory (VmRSS) for that many
//       idle connections.
//   korvane-bench partial --pid PID --login ACCOUNT [--connections N --budget B]
//   korvane-bench flood --login ACCOUNT [--seconds T]
//       hostile clients beside a logged-in one (Hostile.h); the password is
//       read from KORVANE_PASSWORD.
//   korvane-bench logflood --log-dir DIR --seconds 10 --command 4
//       one connection that never logs in sends 10-byte frames (the command
//       id and no message) as fast as the server takes them; prints the bytes
//       sent and how much the files in the server's log folder grew.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "Hostile.h"
#include "cli/ClientSession.h"
#include "cli/KorvaneClient.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// One connection with window requests in flight. Replies of one connection
// come back in request order, so the send times form a queue.
void RunConnection(const Target& target, int32_t commandId, const std::string& message, int window,
                   Clock::time_point stopSending, int drainMs, ConnectionResult& result) {
    korvane::KorvaneClient client;
    if (!client.connect(target.host, target.port, 5000)) {
        result.lost = true;
        return;
    }
    std::vector<Clock::time_point> sendTimes;
    sendTimes.reserve(1 << 16);
    std::size_t oldest = 0;
    auto send = [&] {
        if (!client.sendRequest(commandId, message))
            return false;
        sendTimes.push_back(Clock::now());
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
        CCmdKorvaneReply reply;
        const auto wait = client.receiveReply(reply, sending ? 1000 : drainMs);
        if (wait == korvane::KorvaneClient::Wait::Timeout) {
            if (sending)
                continue;
            return;  // the rest stays unanswered
        }
        if (wait != korvane::KorvaneClient::Wait::Frame) {
            result.lost = true;
            return;
        }
        const auto now = Clock::now();
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(now - sendTimes[oldest++]).count());
        ++result.answered;
        if (Clock::now() < stopSending && !send()) {
            result.lost = true;
            return;
        }
    }
}

double Percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

int Load(const Target& target, int connections, int inFlight, double seconds, int32_t commandId,
         const std::string& json) {
    std::string message;
    try {
        message = korvane::RequestBytesFromJson(
            commandId,
            json.empty() ? nlohmann::ordered_json::object() : nlohmann::ordered_json::parse(json));
    } catch (const std::exception& e) {
        std::cerr << "korvane-bench: " << e.what() << "\n";
        return 2;
    }
    if (connections < 1 || inFlight < connections) {
        std::cerr << "korvane-bench: need at least one request in flight per connection\n";
        return 2;
    }
    std::vector<ConnectionResult> results(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto stopSending =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < connections; ++i) {
        const int window = inFlight / connections + (i < inFlight % connections ? 1 : 0);
        threads.emplace_back(RunConnection, std::cref(target), commandId, std::cref(message),
                             window, stopSending, 5000, std::ref(results[i]));
    }
    for (auto& t : threads) t.join();
    const double elapsed =
        std::chrono::duration<double>(std::min(Clock::now(), stopSending) - start).count();

    uint64_t sent = 0, answered = 0, lost = 0;
    std::vector<double> latencies;
    for (auto& r : results) {
        sent += r.sent;
        answered += r.answered;
        lost += r.lost ? 1 : 0;
        latencies.insert(latencies.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("command %d, %d connections, %d in flight, %.1f s\n", commandId, connections,
                inFlight, seconds);
    std::printf("replies/s    %.0f\n", static_cast<double>(answered) / elapsed);
    std::printf("latency p50  %.2f ms\n", Percentile(latencies, 0.50));
    std::printf("latency p99  %.2f ms\n", Percentile(latencies, 0.99));
    std::printf("sent         %llu\n", static_cast<unsigned long long>(sent));
    std::printf("unanswered   %llu\n", static_cast<unsigned long long>(sent - answered));
    if (lost)
        std::printf("connections lost %llu\n", static_cast<unsigned long long>(lost));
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

using korvane::bench::ResidentKb;

int Idle(const Target& target, int pid, int connections, double settleSeconds) {
    const long before = ResidentKb(pid);
    const long socketsBefore = SocketCount(pid);
    if (before < 0) {
        std::cerr << "korvane-bench: no process " << pid << "\n";
        return 2;
    }
    std::vector<korvane::KorvaneClient> clients(static_cast<std::size_t>(connections));
    for (auto& c : clients) {
        if (!c.connect(target.host, target.port, 5000)) {
            std::cerr << "korvane-bench: connect failed: " << c.error() << "\n";
            return 1;
        }
    }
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
    korvane::KorvaneClient client;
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

void RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Loads a running Korvane server and reports what it sustains.", "korvane-bench"};
    app.require_subcommand(1);
    app.fallthrough();
    Target target;
    app.add_option("--host", target.host)->capture_default_str();
    app.add_option("--port", target.port)->capture_default_str();

    int connections = 10, inFlight = 500, commandId = 3, pid = 0;
    double seconds = 10, settle = 2;
    std::string json;
    CLI::App* load = app.add_subcommand("load", "replies per second and latency of one command");
    load->add_option("--connections", connections)->capture_default_str();
    load->add_option("--in-flight", inFlight, "requests in flight in total")->capture_default_str();
    load->add_option("--seconds", seconds)->capture_default_str();
    load->add_option("--command", commandId)->capture_default_str();
    load->add_option("--json", json, "request fields as a JSON object");

    int idleConnections = 1000;
    CLI::App* idle = app.add_subcommand("idle", "resident memory growth for idle connections");
    idle->add_option("--pid", pid, "the server's process id")->required();
    idle->add_option("--connections", idleConnections)->capture_default_str();
    idle->add_option("--settle", settle, "seconds to wait before measuring")->capture_default_str();

    korvane::bench::HostileTarget hostile;
    korvane::bench::PartialOptions partialOptions;
    CLI::App* partial =
        app.add_subcommand("partial", "memory and service with many partial frames held");
    partial->add_option("--pid", partialOptions.pid, "the server's process id")->required();
    partial->add_option("--login", hostile.account, "account of the timed client")->required();
    partial->add_option("--connections", partialOptions.connections)->capture_default_str();
    partial->add_option("--frame-bytes", partialOptions.frameBytes)->capture_default_str();
    partial->add_option("--budget", partialOptions.budgetBytes, "the server's MaxBufferedBytes")
        ->capture_default_str();
    partial->add_option("--settle", partialOptions.settleSeconds)->capture_default_str();
    korvane::bench::FloodOptions floodOptions;
    CLI::App* flood = app.add_subcommand("flood", "a logged-in client beside a flood");
    flood->add_option("--login", hostile.account, "account of the timed client")->required();
    flood->add_option("--seconds", floodOptions.seconds)->capture_default_str();
    flood->add_option("--interval-ms", floodOptions.intervalMs)->capture_default_str();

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

    CLI11_PARSE(app, argc, argv);
    RaiseFileLimit();
    if (*load)
        return Load(target, connections, inFlight, seconds, commandId, json);
    if (*logFlood)
        return LogFlood(target, logDir, logFloodSeconds, logFloodCommand, logFloodSettle);
    if (*partial || *flood) {
        hostile.host = target.host;
        hostile.port = target.port;
        if (const char* password = std::getenv("KORVANE_PASSWORD"))
            hostile.password = password;
        return *partial ? korvane::bench::PartialFrames(hostile, partialOptions)
                        : korvane::bench::Flood(hostile, floodOptions);
    }
    return Idle(target, pid, idleConnections, settle);
}
