#include "Mix.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/ClientSession.h"
#include "cli/KorvaneClient.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kConnectMs = 5000;
constexpr int kReplyMs = 120000;  // a long command may take this long

struct Client {
    cli::KorvaneClient connection;
    std::map<int32_t, std::string> messages;  // the request bytes of each command
};

struct Samples {
    std::map<int32_t, std::vector<double>> latenciesMs;
    std::map<int32_t, uint64_t> unanswered;
    std::map<int32_t, uint64_t> replyBytes;
    uint64_t replies = 0;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// With an even number of values this takes the upper of the middle two, not their mean: for 10 and
// 20, 0.5 * 1 + 0.5 is 1, which gives 20.
double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

// One request at a time, cycling through commands until stop.
void Run(Client& client, const std::vector<int32_t>& commands, Clock::time_point stop,
         Samples& out) {
    for (std::size_t i = 0; Clock::now() < stop; ++i) {
        const int32_t id = commands[i % commands.size()];
        const auto sent = Clock::now();
        if (!client.connection.sendRequest(id, client.messages[id])) {
            ++out.unanswered[id];
            return;
        }
        protocol::CCmdKorvaneReply reply;
        if (client.connection.receiveReply(reply, kReplyMs) != cli::KorvaneClient::Wait::Frame) {
            ++out.unanswered[id];
            return;
        }
        out.latenciesMs[id].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        out.replyBytes[id] += reply.packager.size();
        ++out.replies;
    }
}

// "%c" in a request stands for the client's number, so that clients can
// work on rows of their own (a send number each, say).
std::string ForClient(std::string json, std::size_t client) {
    // The search resumes where the number was put in; digits cannot form a new "%c", so the loop
    // ends. For client 7, "a%c-%c" becomes "a7-7".
    for (std::size_t at = json.find("%c"); at != std::string::npos; at = json.find("%c", at))
        json.replace(at, 2, std::to_string(client));
    return json;
}

bool Connect(const MixOptions& options, std::size_t index, const std::string& account,
             const std::vector<int32_t>& commands, const std::map<int32_t, std::string>& requests,
             Client& out) {
    cli::KorvaneClient connection;
    if (!connection.connect(options.host, options.port, kConnectMs)) {
        std::cerr << "korvane-bench: connect failed: " << connection.error() << "\n";
        return false;
    }
    cli::ClientSession session(std::move(connection));
    auto reply = session.login(account, options.password, kConnectMs);
    if (!reply || reply->value("error_text", std::string("?")) != "") {
        std::cerr << "korvane-bench: login of " << account << " refused\n";
        return false;
    }
    std::vector<int32_t> ids = commands;
    ids.push_back(3);
    for (int32_t id : ids) {
        const auto found = requests.find(id);
        const auto request = found == requests.end()
                                 ? nlohmann::ordered_json::object()
                                 : nlohmann::ordered_json::parse(ForClient(found->second, index));
        out.messages[id] = session.requestBytes(id, request);
    }
    out.connection = std::move(session.client());
    return true;
}

// Every mix client (and long client) on its own thread for seconds.
std::vector<Samples> Round(std::vector<Client>& mix, std::vector<Client>& longOnes,
                           const std::vector<int32_t>& cycle,
                           const std::vector<int32_t>& longCommands, double seconds) {
    const auto stop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(seconds));
    // Sized before the first thread starts, because each thread keeps a reference to its element
    // and growth would move them. Mix clients come first and long ones after them, an order that
    // Summarize relies on.
    std::vector<Samples> samples(mix.size() + longOnes.size());
    std::vector<std::thread> threads;
    // Long client i repeats longCommands[i], so the two lists must match in length; the yardstick
    // passes both empty.
    for (std::size_t i = 0; i < longOnes.size(); ++i)
        threads.emplace_back(Run, std::ref(longOnes[i]), std::vector<int32_t>{longCommands[i]},
                             stop, std::ref(samples[mix.size() + i]));
    for (std::size_t i = 0; i < mix.size(); ++i)
        threads.emplace_back(Run, std::ref(mix[i]), cycle, stop, std::ref(samples[i]));
    for (auto& t : threads) t.join();
    return samples;
}

struct Summary {
    double repliesPerSecond = 0;
    std::map<int32_t, double> p50, p99, meanBytes;
    std::map<int32_t, uint64_t> unanswered;
};

// The samples of clients [from, to): the mix clients' or the long ones'.
Summary Summarize(const std::vector<Samples>& samples, std::size_t from, std::size_t to,
                  double seconds) {
    Summary s;
    std::map<int32_t, std::vector<double>> all;
    std::map<int32_t, uint64_t> bytes;
    uint64_t replies = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        for (const auto& [id, values] : samples[i].latenciesMs)
            all[id].insert(all[id].end(), values.begin(), values.end());
        for (const auto& [id, count] : samples[i].unanswered) s.unanswered[id] += count;
        for (const auto& [id, count] : samples[i].replyBytes) bytes[id] += count;
        replies += samples[i].replies;
    }
    s.repliesPerSecond = static_cast<double>(replies) / seconds;
    for (auto& [id, values] : all) {
        s.p50[id] = Percentile(values, 0.5);
        s.p99[id] = Percentile(values, 0.99);
        s.meanBytes[id] = static_cast<double>(bytes[id]) / static_cast<double>(values.size());
    }
    return s;
}

void Print(const char* what, const Summary& s) {
    std::printf("  %-9s %9.0f replies/s\n", what, s.repliesPerSecond);
    for (const auto& [id, p50] : s.p50) {
        const auto unanswered = s.unanswered.count(id) ? s.unanswered.at(id) : 0;
        std::printf(
            "    command %2d  p50 %9.3f ms  p99 %9.3f ms  reply %10.0f bytes  unanswered %llu\n",
            id, p50, s.p99.at(id), s.meanBytes.at(id), static_cast<unsigned long long>(unanswered));
    }
}

void PrintMedians(const char* what, const std::map<int32_t, std::vector<double>>& p50s,
                  const std::map<int32_t, std::vector<double>>& p99s) {
    std::printf("  %s\n", what);
    for (const auto& [id, values] : p50s)
        std::printf("    command %2d  p50 %9.3f ms  p99 %9.3f ms\n", id, Median(values),
                    Median(p99s.at(id)));
}

}  // namespace

int Mix(const MixOptions& options) {
    const std::size_t wanted =
        static_cast<std::size_t>(options.clients) + options.longCommands.size();
    if (options.clients < 1 || options.cycle.empty() || options.accounts.size() < wanted ||
        options.rounds < 1) {
        std::cerr << "korvane-bench: mix needs one account per client (" << wanted << ")\n";
        return 2;
    }
    std::vector<Client> mix(static_cast<std::size_t>(options.clients)), longOnes;
    for (std::size_t i = 0; i < mix.size(); ++i)
        if (!Connect(options, i, options.accounts[i], options.cycle, options.requests, mix[i]))
            return 1;
    for (std::size_t i = 0; i < options.longCommands.size(); ++i) {
        longOnes.emplace_back();
        const int32_t id = options.longCommands[i];
        std::map<int32_t, std::string> requests = options.requests;
        if (const auto own = options.longRequests.find(id); own != options.longRequests.end())
            requests[id] = own->second;
        if (!Connect(options, mix.size() + i, options.accounts[mix.size() + i], {id}, requests,
                     longOnes.back()))
            return 1;
    }
    std::printf("mix of %d clients cycling", options.clients);
    for (int32_t id : options.cycle) std::printf(" %d", id);
    std::printf(", %zu long client(s), %.1f s a round, %d round(s)\n", longOnes.size(),
                options.seconds, options.rounds);

    std::vector<Client> none;
    std::map<int32_t, std::vector<double>> p50s, p99s, longP50s, longP99s;
    std::vector<double> rates, yardRates, yardP99;
    uint64_t unanswered = 0;
    const std::size_t all = mix.size() + longOnes.size();
    for (int round = 1; round <= options.rounds; ++round) {
        const Summary yard =
            Summarize(Round(mix, none, {3}, {}, options.seconds), 0, mix.size(), options.seconds);
        const std::vector<Samples> samples =
            Round(mix, longOnes, options.cycle, options.longCommands, options.seconds);
        const Summary s = Summarize(samples, 0, mix.size(), options.seconds);
        const Summary l = Summarize(samples, mix.size(), all, options.seconds);
        std::printf("round %d\n", round);
        Print("yardstick", yard);
        Print("mix", s);
        if (!longOnes.empty())
            Print("long", l);
        yardRates.push_back(yard.repliesPerSecond);
        yardP99.push_back(yard.p99.count(3) ? yard.p99.at(3) : 0);
        rates.push_back(s.repliesPerSecond);
        for (const auto& [id, v] : s.p50) p50s[id].push_back(v);
        for (const auto& [id, v] : s.p99) p99s[id].push_back(v);
        for (const auto& [id, v] : l.p50) longP50s[id].push_back(v);
        for (const auto& [id, v] : l.p99) longP99s[id].push_back(v);
        for (const Summary* part : {&s, &l})
            for (const auto& [id, count] : part->unanswered) unanswered += count;
    }
    std::printf("median\n");
    std::printf("  yardstick %9.0f replies/s  p99 %9.3f ms (command 3 alone)\n", Median(yardRates),
                Median(yardP99));
    std::printf("  mix       %9.0f replies/s\n", Median(rates));
    PrintMedians("mix clients", p50s, p99s);
    if (!longOnes.empty())
        PrintMedians("long clients", longP50s, longP99s);
    std::printf("  unanswered %llu\n", static_cast<unsigned long long>(unanswered));
    return unanswered ? 1 : 0;
}

}  // namespace bench
