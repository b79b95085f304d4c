#include "Hostile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "cli/ClientSession.h"
#include "cli/KorvaneClient.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string FrameStart(uint32_t bodyBytes) {
    const uint32_t length = bodyBytes + 2;
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    out += static_cast<char>(protocol::wire::kHeadKorvaneRequest & 0xFF);
    out += static_cast<char>(protocol::wire::kHeadKorvaneRequest >> 8);
    return out;
}

// A request without a message: 10 bytes on the wire.
std::string EmptyRequestFrame(int32_t commandId) {
    std::string out = FrameStart(4);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((commandId >> (8 * i)) & 0xFF);
    return out;
}

// A request of a command id that is none: the server runs nothing for it and
// sends no reply.
std::string TenByteFrame() {
    return EmptyRequestFrame(9999);
}

// A plain socket that sends what the kernel takes and never blocks.
int ConnectNonBlocking(const std::string& host, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    // On a non-blocking socket EINPROGRESS means that the handshake is still under way, so it
    // counts as success here. Sends that fail until it is done are simply tried again by the
    // caller's loop.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Unanswered requests add no latency, so the percentiles cover answered ones alone and have to be
// read together with the count.
struct Timed {
    std::vector<double> latenciesMs;
    int unanswered = 0;
};

// Command 3 of the logged-in client, one at a time, intervalMs apart, for
// count requests or until stop (or giveUpAfter unanswered in a row, when
// positive).
Timed TimeVersionChecks(cli::ClientSession& session, int count, int intervalMs,
                        const std::atomic<bool>* stop = nullptr, int giveUpAfter = 0) {
    Timed timed;
    const nlohmann::ordered_json request{{"client_version", "x"}};
    int inARow = 0;
    for (int i = 0; count < 0 || i < count; ++i) {
        if (stop && stop->load())
            break;
        const auto start = Clock::now();
        auto reply = session.call(3, request, 2000);
        inARow = reply ? 0 : inARow + 1;
        if (!reply) {
            ++timed.unanswered;
            if (session.connectionLost() || inARow == giveUpAfter)
                break;
        } else {
            timed.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (intervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    return timed;
}

void PrintTimed(const char* phase, const Timed& timed) {
    std::printf("%-22s command 3: %zu answered, %d unanswered, p50 %.2f ms, p99 %.2f ms\n", phase,
                timed.latenciesMs.size(), timed.unanswered, Percentile(timed.latenciesMs, 0.50),
                Percentile(timed.latenciesMs, 0.99));
}

bool LogIn(const HostileTarget& target, cli::ClientSession& session) {
    if (!session.client().isConnected()) {
        std::cerr << "korvane-bench: connect failed: " << session.client().error() << "\n";
        return false;
    }
    auto reply = session.login(target.account, target.password, 5000);
    if (!reply || (*reply)["error_text"] != "") {
        std::cerr << "korvane-bench: login of " << target.account << " failed\n";
        return false;
    }
    return true;
}

cli::ClientSession Connected(const HostileTarget& target) {
    cli::KorvaneClient client;
    client.connect(target.host, target.port, 5000);
    return cli::ClientSession(std::move(client));
}

}  // namespace

// Finds the line by its label and reads the number behind it: stol skips the blanks and stops at
// the unit, so "VmRSS:   20480 kB" gives 20480.
long ResidentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Logs the timed client in, times it alone (the yardstick) and returns the
// server's resident memory in kB; -1, with a line on stderr, when it cannot.
long YardstickAndMemory(const HostileTarget& target, cli::ClientSession& session, int pid,
                        int requests) {
    if (!LogIn(target, session))
        return -1;
    const long resident = ResidentKb(pid);
    if (resident < 0) {
        std::cerr << "korvane-bench: no process " << pid << "\n";
        return -1;
    }
    PrintTimed("alone (yardstick)", TimeVersionChecks(session, requests, 0));
    return resident;
}

int PartialFrames(const HostileTarget& target, const PartialOptions& options) {
    cli::ClientSession session = Connected(target);
    const long before = YardstickAndMemory(target, session, options.pid, options.requests);
    if (before < 0)
        return 2;

    // Each holder announces a frame and sends all of it but its last byte,
    // as far as the server takes it.
    const std::string start = FrameStart(options.frameBytes - 2);
    const std::string body(options.frameBytes - 3, 'p');
    std::vector<int> holders;
    std::vector<std::size_t> sent;
    std::vector<cli::ClientSession> loggedIn;  // own their sockets
    for (int i = 0; i < options.connections && !options.holderAccountPrefix.empty(); ++i) {
        HostileTarget holder = target;
        holder.account = options.holderAccountPrefix + std::to_string(i);
        loggedIn.push_back(Connected(holder));
        if (!LogIn(holder, loggedIn.back()))
            return 2;
        holders.push_back(loggedIn.back().client().fd());
        sent.push_back(0);
    }
    if (!loggedIn.empty())
        std::printf("VmRSS %.1f MB once the holders have logged in\n",
                    static_cast<double>(ResidentKb(options.pid)) / 1024.0);
    for (int i = 0; i < options.connections && options.holderAccountPrefix.empty(); ++i) {
        const int fd = ConnectNonBlocking(target.host, target.port);
        if (fd < 0) {
            std::cerr << "korvane-bench: connect " << i << " failed\n";
            break;
        }
        holders.push_back(fd);
        sent.push_back(0);
    }
    const std::string all = start + body;
    const auto until = Clock::now() + std::chrono::duration<double>(options.settleSeconds);
    long peak = before;
    while (Clock::now() < until) {
        for (std::size_t i = 0; i < holders.size(); ++i) {
            if (sent[i] >= all.size())
                continue;
            const ssize_t n = ::send(holders[i], all.data() + sent[i], all.size() - sent[i],
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent[i] += static_cast<std::size_t>(n);
        }
        peak = std::max(peak, ResidentKb(options.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::size_t total = 0;
    for (auto s : sent) total += s;
    const Timed loaded = TimeVersionChecks(session, options.requests, 0);
    peak = std::max(peak, ResidentKb(options.pid));
    const long after = ResidentKb(options.pid);
    if (loggedIn.empty())
        for (int fd : holders) ::close(fd);

    const double goalMb = static_cast<double>(options.budgetBytes) / 1048576.0 + 64.0;
    std::printf("%zu connections holding partial frames of %u bytes, %.1f MB sent\n",
                holders.size(), options.frameBytes, static_cast<double>(total) / 1048576.0);
    std::printf("VmRSS %.1f MB before, %.1f MB after, peak %.1f MB; goal below %.1f MB\n",
                static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0,
                static_cast<double>(peak) / 1024.0, goalMb);
    PrintTimed("with partial frames", loaded);
    const bool met = static_cast<double>(peak) / 1024.0 < goalMb && loaded.unanswered == 0;
    return met ? 0 : 1;
}

int UnreadReplies(const HostileTarget& target, const UnreadOptions& options) {
    cli::ClientSession session = Connected(target);
    const long before = YardstickAndMemory(target, session, options.pid, options.requests);
    if (before < 0)
        return 2;

    std::vector<cli::ClientSession> readers;
    for (int i = 0; i < options.connections; ++i) {
        HostileTarget reader = target;
        reader.account = options.readerAccountPrefix + std::to_string(i);
        readers.push_back(Connected(reader));
        if (!LogIn(reader, readers.back()))
            return 2;
    }
    const long loggedIn = ResidentKb(options.pid);
    std::string burst;
    for (int i = 0; i < options.requestsEach; ++i) burst += EmptyRequestFrame(options.command);
    for (cli::ClientSession& reader : readers)
        if (!reader.client().sendRaw(burst))
            return 2;

    // Nothing is read while the replies are made; the peak is sampled.
    long peak = loggedIn;
    const auto until = Clock::now() + std::chrono::duration<double>(options.settleSeconds);
    while (Clock::now() < until) {
        peak = std::max(peak, ResidentKb(options.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::atomic<bool> sampling{true};
    std::atomic<long> peakMeanwhile{peak};
    std::thread sampler([&] {
        while (sampling.load()) {
            peakMeanwhile.store(std::max(peakMeanwhile.load(), ResidentKb(options.pid)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // A client shut out would wait 2 s for each: five in a row tell it.
    const Timed loaded = TimeVersionChecks(session, options.requests, 0, nullptr, 5);
    const long unreadEnd = ResidentKb(options.pid);

    // Now they read: every reply must come, each of the command asked.
    long long answered = 0, wrong = 0;
    for (cli::ClientSession& reader : readers) {
        for (int i = 0; i < options.requestsEach; ++i) {
            protocol::CCmdKorvaneReply reply;
            if (reader.client().receiveReply(reply, 30000) != cli::KorvaneClient::Wait::Frame)
                break;
            ++answered;
            wrong += reply.commandId != options.command ? 1 : 0;
        }
    }
    sampling.store(false);
    sampler.join();
    peak = std::max(peak, peakMeanwhile.load());

    const double mb = 1024.0;
    const double goalMb = static_cast<double>(options.budgetBytes) / 1048576.0 + 64.0;
    std::printf("%zu logged-in connections sent %d requests of command %d each and read nothing\n",
                readers.size(), options.requestsEach, options.command);
    std::printf(
        "VmRSS %.1f MB before, %.1f MB once logged in, %.1f MB unread at the end, peak %.1f MB "
        "(%.1f MB above the logins); goal below %.1f MB\n",
        static_cast<double>(before) / mb, static_cast<double>(loggedIn) / mb,
        static_cast<double>(unreadEnd) / mb, static_cast<double>(peak) / mb,
        static_cast<double>(peak - loggedIn) / mb, goalMb);
    PrintTimed("beside unread replies", loaded);
    const long long expected = static_cast<long long>(options.requestsEach) * options.connections;
    std::printf("once read: %lld of %lld replies arrived, %lld of another command\n", answered,
                expected, wrong);
    std::fflush(stdout);
    const bool met = static_cast<double>(peak) / mb < goalMb && loaded.unanswered == 0 &&
                     answered == expected && wrong == 0;
    return met ? 0 : 1;
}

// Keeps inFlight version checks sent over a connection that never logs in,
// until stop; counts the replies.
void PipelineVersionChecks(const HostileTarget& target, int inFlight, const std::atomic<bool>& stop,
                           std::atomic<unsigned long long>& replies) {
    cli::KorvaneClient client;
    if (!client.connect(target.host, target.port, 5000))
        return;
    const std::string request = cli::RequestBytesFromJson(3, {{"client_version", "x"}});
    for (int i = 0; i < inFlight; ++i)
        if (!client.sendRequest(3, request))
            return;
    while (!stop.load()) {
        protocol::CCmdKorvaneReply reply;
        const cli::KorvaneClient::Wait got = client.receiveReply(reply, 200);
        if (got == cli::KorvaneClient::Wait::Timeout)
            continue;
        if (got != cli::KorvaneClient::Wait::Frame || !client.sendRequest(3, request))
            return;
        ++replies;
    }
}

int Flood(const HostileTarget& target, const FloodOptions& options) {
    cli::ClientSession session = Connected(target);
    if (!LogIn(target, session))
        return 2;
    const auto phaseCount = static_cast<int>(options.seconds * 1000 / (options.intervalMs + 1));
    PrintTimed("alone (yardstick)", TimeVersionChecks(session, phaseCount, options.intervalMs));

    std::atomic<bool> stop{false};
    std::atomic<unsigned long long> floodBytes{0}, pipelinedReplies{0};
    std::vector<std::thread> flooders;
    if (options.connections > 0) {
        for (int i = 0; i < options.connections; ++i)
            flooders.emplace_back(
                [&] { PipelineVersionChecks(target, options.inFlight, stop, pipelinedReplies); });
    } else {
        flooders.emplace_back([&] {
            cli::KorvaneClient client;
            if (!client.connect(target.host, target.port, 5000))
                return;
            std::string burst;
            const std::string frame = TenByteFrame();
            for (int i = 0; i < 6400; ++i) burst += frame;
            while (!stop.load() && client.sendRaw(burst)) floodBytes += burst.size();
        });
    }
    const auto start = Clock::now();
    std::atomic<bool> timedStop{false};
    const Timed loaded = TimeVersionChecks(session, phaseCount, options.intervalMs, &timedStop);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    if (options.connections > 0) {
        for (std::thread& flooder : flooders) flooder.join();
        std::printf(
            "%d connections without a login, %d version checks in flight each: %llu answered in "
            "%.1f s (%.0f a second)\n",
            options.connections, options.inFlight, pipelinedReplies.load(), elapsed,
            static_cast<double>(pipelinedReplies.load()) / elapsed);
    } else {
        // The flooder's blocking send ends when its connection goes.
        session.client().close();
        flooders.front().detach();
        std::printf("flood of 10-byte frames: %.1f MB in %.1f s (%.0f kB/s)\n",
                    static_cast<double>(floodBytes.load()) / 1048576.0, elapsed,
                    static_cast<double>(floodBytes.load()) / 1024.0 / elapsed);
    }
    PrintTimed("beside the flood", loaded);
    std::fflush(stdout);
    const double goalMs = options.connections > 0 ? 50.0 : 20.0;
    const bool met = Percentile(loaded.latenciesMs, 0.99) <= goalMs && loaded.unanswered == 0;
    return met ? 0 : 1;
}

int LoginFlood(const HostileTarget& target, const LoginFloodOptions& options) {
    if (options.accounts.empty())
        return 2;
    cli::ClientSession session = Connected(target);
    if (!LogIn(target, session))
        return 2;
    const auto phaseCount = static_cast<int>(options.seconds * 1000 / (options.intervalMs + 1));
    PrintTimed("alone (yardstick)", TimeVersionChecks(session, phaseCount, options.intervalMs));

    std::atomic<bool> stop{false};
    std::atomic<unsigned long long> attempts{0}, answered{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < options.connections; ++i)
        guessers.emplace_back([&, i] {
            const std::string& account =
                options.accounts[static_cast<std::size_t>(i) % options.accounts.size()];
            const std::string source =
                options.sources > 0 ? "127.0.0." + std::to_string(2 + i % options.sources) : "";
            cli::KorvaneClient client;
            if (!client.connect(target.host, target.port, 5000, source)) {
                std::cerr << "korvane-bench: connect from " << source << ": " << client.error()
                          << "\n";
                return;
            }
            cli::ClientSession guesser(std::move(client));
            while (!stop.load() && guesser.client().isConnected()) {
                ++attempts;
                auto reply = guesser.login(account, "not the password", 2000);
                if (reply)
                    ++answered;
                else if (guesser.connectionLost())
                    break;
            }
        });
    const auto start = Clock::now();
    const Timed loaded = TimeVersionChecks(session, phaseCount, options.intervalMs);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    for (std::thread& guesser : guessers) guesser.join();
    std::printf(
        "%d connections (%d source addresses, %zu accounts) sending wrong-password logins: %llu "
        "sent, %llu answered in %.1f s (%.0f a second)\n",
        options.connections, std::max(options.sources, 1), options.accounts.size(), attempts.load(),
        answered.load(), elapsed, static_cast<double>(answered.load()) / elapsed);
    PrintTimed("beside the logins", loaded);
    std::fflush(stdout);
    const bool met = Percentile(loaded.latenciesMs, 0.99) <= 50.0 && loaded.unanswered == 0;
    return met ? 0 : 1;
}

}  // namespace bench
