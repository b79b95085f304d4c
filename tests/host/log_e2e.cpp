// The log of the real server: the daily files' cap and age, and the lines of
// a connection that floods it with requests it may not send.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "ServerFixture.h"
#include "cli/ClientSession.h"

namespace fs = std::filesystem;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;

namespace {

// The name of the daily file of the local day daysAgo days before today.
std::string DailyFileName(int daysAgo) {
    std::time_t t = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[40];
    std::strftime(name, sizeof name, "korvane_%Y-%m-%d.log", &tm);
    return name;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogE2e, ADayPastItsCapGoesOnInStandardOutputOnly) {
    constexpr std::size_t kCap = 1024 * 1024;
    const std::string today = "log/" + DailyFileName(0);
    ServerOptions options;
    options.extraIni = "[Log]\nMaxFileMegabytes=1\n";
    // An earlier start of the day left the file just short of the cap.
    options.files = {{today, std::string(kCap - 700, '.') + "\n"}};
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();

    auto client = server.connect();
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.sendRequest(4, ""));
    ASSERT_NE(server.waitForOutput("结束查询："), std::string::npos);
    ASSERT_EQ(server.stop(), 0);

    const std::string file = ReadAll(server.dir() / today);
    EXPECT_LE(file.size(), kCap);
    const std::size_t notice = file.find("reached its limit of 1048576 bytes");
    ASSERT_NE(notice, std::string::npos) << file.substr(kCap - 700);
    // The notice is the file's last line; the console has everything.
    EXPECT_EQ(file.find('\n', notice), file.size() - 1);
    EXPECT_EQ(file.find("结束查询："), std::string::npos);
    EXPECT_NE(server.output().find("reached its limit of 1048576 bytes"), std::string::npos);
    EXPECT_NE(server.output().find("stopped"), std::string::npos);
}

TEST(LogE2e, KeepDaysRemovesOlderDailyFilesAndNothingElse) {
    ServerOptions options;
    options.extraIni = "[Log]\nKeepDays=3\n";
    const std::set<std::string> kept = {DailyFileName(2), DailyFileName(1), "korvane.log",
                                        DailyFileName(30) + ".bak", "server.txt"};
    for (const auto& name : kept) options.files.push_back({"log/" + name, "kept\n"});
    for (int daysAgo : {3, 4, 40})
        options.files.push_back({"log/" + DailyFileName(daysAgo), "old\n"});
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();

    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(server.dir() / "log"))
        found.insert(entry.path().filename().string());
    std::set<std::string> expected = kept;
    expected.insert(DailyFileName(0));
    EXPECT_EQ(found, expected);
}

// How many occurrences one line stands for: itself, or the count it tells.
uint64_t Occurrences(std::string_view line) {
    auto numberBefore = [&](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
        return std::stoull(std::string(line.substr(start, end - start)));
    };
    const std::size_t summary = line.find(" more in the last second");
    if (summary != std::string_view::npos && line[summary - 1] >= '0' &&
        line.find("on connection") != std::string_view::npos)
        return numberBefore(summary);
    const std::size_t suffix = line.find(" more in the last second)");
    return 1 + (suffix == std::string_view::npos ? 0 : numberBefore(suffix));
}

// Every request of the flood, as the log accounts for it: refused before a
// login, or dropped at the receive bound.
struct FloodAccount {
    uint64_t requests = 0;
    uint64_t lines = 0;
};

FloodAccount Account(const std::string& output) {
    FloodAccount account;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const bool refused = line.find("开始查询：") != std::string::npos ||
                             line.find("requests refused before a login on") != std::string::npos;
        const bool dropped =
            line.find("被丢弃") != std::string::npos ||
            line.find("requests dropped at the receive bound on") != std::string::npos;
        if (!refused && !dropped)
            continue;
        ++account.lines;
        account.requests += Occurrences(line);
    }
    return account;
}

TEST(LogE2e, AFloodBeforeLoginIsLoggedOnceASecondWithCounts) {
    // Each lane writes its own first refusal of a second; beyond five lanes
    // the connection's budget of ten lines would hold some of those back,
    // and their counts would be told as lines, not as requests.
    ServerOptions options;
    options.extraIni = "[Setting]\nServiceLanes=4\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    auto client = server.connect();
    ASSERT_TRUE(client.isConnected());

    constexpr uint64_t kRequests = 20000;
    std::string flood;
    for (uint64_t i = 0; i < kRequests; ++i) {
        // 10 bytes each: length, head type 270, command id 4 and no message.
        flood += std::string("\x06\x00\x00\x00\x0e\x01\x04\x00\x00\x00", 10);
    }
    ASSERT_TRUE(client.sendRaw(flood));

    // Each request is accounted for once its count is told (at the latest a
    // second after the flood); the wait is a safety net.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    FloodAccount account;
    while ((account = Account(server.output())).requests < kRequests &&
           std::chrono::steady_clock::now() < giveUp)
        server.waitForOutput("more in the last second", server.output().size(), 200);
    EXPECT_EQ(account.requests, kRequests) << server.output();
    // A handful of lines a second, not two per request.
    EXPECT_LT(account.lines, 60u) << server.output();
    EXPECT_EQ(server.countInOutput("开始查询："), server.countInOutput("结束查询："));
}

// Lines of the output (a line of the log starts with its time stamp) from
// position from on, other than those that tell held-back counts.
uint64_t LogLinesFrom(const std::string& output, std::size_t from, uint64_t& told) {
    uint64_t lines = 0;
    std::istringstream in(output.substr(from));
    for (std::string line; std::getline(in, line);) {
        if (line.find(" [") == std::string::npos || line.find("] [") == std::string::npos)
            continue;
        const std::size_t more = line.find(" more lines of connection ");
        if (more == std::string::npos) {
            ++lines;
            continue;
        }
        const std::size_t start = line.rfind(' ', more - 1) + 1;
        told += std::stoull(line.substr(start, more - start));
    }
    return lines;
}

TEST(LogE2e, AConnectionWithoutALoginWritesTenLinesASecondAndTheCountOfTheRest) {
    ServerFixture server;
    ASSERT_TRUE(server.started()) << server.startError();
    auto client = server.connect();
    ASSERT_TRUE(client.isConnected());
    const std::string version = cli::RequestBytesFromJson(3, nlohmann::ordered_json::object());

    // One alone first: how many lines one version check writes here.
    const std::size_t from = server.output().size();
    ASSERT_TRUE(client.sendRequest(3, version));
    protocol::CCmdKorvaneReply reply;
    ASSERT_EQ(client.receiveReply(reply, 10000), cli::KorvaneClient::Wait::Frame);
    ASSERT_NE(server.waitForOutput("结束查询：", from), std::string::npos);
    uint64_t told = 0;
    const uint64_t perRequest = LogLinesFrom(server.output(), from, told);
    ASSERT_GE(perRequest, 2u);

    constexpr int kRequests = 1000;
    const auto began = std::chrono::steady_clock::now();
    std::thread flood([&] {
        for (int i = 0; i < kRequests; ++i) client.sendRequest(3, version);
    });
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(client.receiveReply(reply, 10000), cli::KorvaneClient::Wait::Frame) << i;
    flood.join();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began)
            .count();

    // Every line is written or counted once its second is over; the wait is
    // a safety net.
    const uint64_t expected = perRequest * (kRequests + 1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint64_t written = 0;
    do {
        server.waitForOutput("more lines of connection", server.output().size(), 300);
        told = 0;
        written = LogLinesFrom(server.output(), from, told);
    } while (written + told < expected && std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(written + told, expected) << server.output().substr(from, 4000);
    // Ten a second in the seconds the flood took, and the one it began in.
    EXPECT_LE(written, 10u * static_cast<uint64_t>(seconds + 2));
    EXPECT_NE(server.output().find("more lines of connection 1 in the last second"),
              std::string::npos);
}

}  // namespace
