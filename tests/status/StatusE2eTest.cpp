// The status page of the real server over real sockets: /metrics scraped
// while several clients send commands, read with Prometheus's own parser;
// "/" with the logged-in users, rendered by headless Chromium.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct CommandRun {
    int status = -1;
    std::string out;
};

// Runs a shell command and collects its standard output.
CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class StatusPageTest : public ::testing::Test {
protected:
    // The server of the test; the status page is added to its INI file.
    virtual ServerOptions Options() const {
        ServerOptions options;
        options.seedSql = SeedUsersSql();
        return options;
    }

    void SetUp() override {
        statusPort_ = FreePort();
        ServerOptions options = Options();
        options.extraIni += "[Status]\nPort=" + std::to_string(statusPort_) + "\n";
        server_ = std::make_unique<ServerFixture>(options);
        ASSERT_TRUE(server_->started()) << server_->startError();
        ASSERT_NE(server_->waitForOutput(
                      "status page: http://127.0.0.1:" + std::to_string(statusPort_) + "/"),
                  std::string::npos)
            << server_->output();
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", statusPort_);
        c.set_read_timeout(10, 0);
        return c;
    }

    std::string get(const std::string& path) const {
        auto res = client().Get(path.c_str());
        EXPECT_TRUE(res) << path;
        EXPECT_EQ(res ? res->status : 0, 200) << path;
        return res ? res->body : "";
    }

    // Every scrape of files, parsed by Prometheus's parser; nullopt when the
    // parser is not installed.
    std::optional<json> parse(const std::vector<std::string>& scrapes) const {
        // Debian's interpreter, which has Debian's parser, even where another
        // python3 comes first on the PATH.
        std::string command = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        command += " " KORVANE_PARSE_METRICS;
        for (std::size_t i = 0; i < scrapes.size(); ++i) {
            const fs::path file = server_->dir() / ("scrape" + std::to_string(i) + ".txt");
            std::ofstream(file, std::ios::binary) << scrapes[i];
            command += " " + file.string();
        }
        const CommandRun run = RunCommand(command);
        if (run.status == 3)
            return std::nullopt;
        EXPECT_EQ(run.status, 0) << "the parser refused a scrape";
        return json::parse(run.out, nullptr, false);
    }

    // Scrapes until the scrape contains needle (a safety net, not a
    // measurement: the service thread publishes once a second).
    std::string waitForMetric(const std::string& needle) const {
        std::string scrape;
        for (int i = 0; i < 200 && scrape.find(needle) == std::string::npos; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            scrape = get("/metrics");
        }
        EXPECT_NE(scrape.find(needle), std::string::npos) << scrape;
        return scrape;
    }

    uint16_t statusPort_ = 0;
    std::unique_ptr<ServerFixture> server_;
};

// A server whose database is missing and whose receive queue takes nothing.
class StatusPageOfATroubledServerTest : public StatusPageTest {
protected:
    ServerOptions Options() const override {
        ServerOptions options;
        options.withDatabase = false;
        options.extraIni = "[Setting]\nServiceLanes=4\n[Database]\nMaxOfRecvCmdQueue=0\n";
        return options;
    }
};

// A server whose database file holds bytes that are no database; it is
// tried again every 200 ms.
class StatusPageOfAFileThatIsNoDatabaseTest : public StatusPageTest {
protected:
    ServerOptions Options() const override {
        ServerOptions options;
        options.extraIni = "[Database]\nReattemptTime=200\n";
        std::string noise(8192, '\0');
        uint32_t x = 2463534242u;
        for (char& c : noise) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x);
        }
        options.files = {{"korvane.db", noise}};
        return options;
    }
};

// The value of the sample name{labels} in a parsed scrape; NaN when absent.
double Value(const json& families, const std::string& family, const std::string& sample,
             const json& labels = json::object()) {
    if (!families.contains(family))
        return std::nan("");
    for (const json& s : families[family]["samples"])
        if (s["name"] == sample && s["labels"] == labels)
            return s["value"].get<double>();
    return std::nan("");
}

TEST_F(StatusPageTest, MetricsScrapedDuringALoadRunParseAndAddUp) {
    cli::ClientSession admin = LoggedIn(*server_, kAdmin);
    cli::ClientSession quoted = LoggedIn(*server_, kQuoted);

    constexpr int kClients = 4;
    constexpr int kRequestsEach = 250;
    std::atomic<int> running{kClients};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            cli::ClientSession session(server_->connect());
            for (int n = 0; n < kRequestsEach; ++n)
                if (session.call(3, {{"client_version", "x"}}, kReplyMs))
                    ++answered;
            --running;
        });
    }
    std::vector<std::string> scrapes;
    while (running.load() > 0 || scrapes.empty()) scrapes.push_back(get("/metrics"));
    for (auto& t : clients) t.join();
    ASSERT_EQ(answered.load(), kClients * kRequestsEach);
    Call(admin, 4, nlohmann::ordered_json::object());

    // The figures of the whole run, once published.
    const std::string last = waitForMetric("korvane_requests_total{command=\"4\"} 1\n");
    ASSERT_FALSE(HasFailure());
    scrapes.push_back(last);

    auto parsed = parse(scrapes);
    if (!parsed)
        GTEST_SKIP() << "python3-prometheus-client is not installed";
    ASSERT_TRUE(parsed->is_array());
    ASSERT_EQ(parsed->size(), scrapes.size());
    const json& final = parsed->back();

    const json command3 = {{"command", "3"}};
    EXPECT_EQ(final["korvane_requests"]["type"], "counter");
    EXPECT_EQ(final["korvane_command_duration_seconds"]["type"], "histogram");
    EXPECT_EQ(final["korvane_logged_in_users"]["type"], "gauge");
    // The load's version checks; two logins; one base information.
    const double requests3 = Value(final, "korvane_requests", "korvane_requests_total", command3);
    EXPECT_EQ(requests3, kClients * kRequestsEach);
    EXPECT_EQ(Value(final, "korvane_replies", "korvane_replies_total", command3), requests3);
    EXPECT_EQ(Value(final, "korvane_command_duration_seconds",
                    "korvane_command_duration_seconds_count", command3),
              requests3);
    EXPECT_EQ(Value(final, "korvane_requests", "korvane_requests_total", {{"command", "2"}}), 2);
    EXPECT_EQ(Value(final, "korvane_logged_in_users", "korvane_logged_in_users"), 2);
    EXPECT_EQ(Value(final, "korvane_database_up", "korvane_database_up"), 1);
    EXPECT_GE(Value(final, "korvane_connections_accepted", "korvane_connections_accepted_total"),
              kClients + 2);
    EXPECT_EQ(Value(final, "korvane_requests_dropped", "korvane_requests_dropped_total"), 0);

    // Buckets are cumulative, end in +Inf and agree with _count, in every
    // scrape that has them, also those taken in the middle of the run (the
    // first ones may come before any figures of command 3 were published).
    for (const json& families : *parsed) {
        if (std::isnan(Value(families, "korvane_command_duration_seconds",
                             "korvane_command_duration_seconds_count", command3)))
            continue;
        double previous = 0;
        int buckets = 0;
        for (const json& s : families["korvane_command_duration_seconds"]["samples"]) {
            if (s["name"] != "korvane_command_duration_seconds_bucket" ||
                s["labels"]["command"] != "3")
                continue;
            const double v = s["value"].get<double>();
            EXPECT_GE(v, previous);
            previous = v;
            ++buckets;
            if (s["labels"]["le"] == "+Inf") {
                EXPECT_EQ(v, Value(families, "korvane_command_duration_seconds",
                                   "korvane_command_duration_seconds_count", command3));
            }
        }
        EXPECT_EQ(buckets, 15);
    }
}

TEST_F(StatusPageTest, PageShowsLoggedInUsersEscapedAndAnswersNothingElse) {
    cli::ClientSession admin = LoggedIn(*server_, kAdmin);
    cli::ClientSession quoted = LoggedIn(*server_, kQuoted);
    std::string page;
    for (int i = 0; i < 200 && page.find("o&#39;neil") == std::string::npos; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        page = get("/");
    }
    EXPECT_NE(page.find("o&#39;neil"), std::string::npos) << page;
    EXPECT_NE(page.find(">admin<"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);

    httplib::Client c = client();
    auto missing = c.Get("/metrics/x");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto post = c.Post("/", "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
    auto root = c.Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(StatusPageOfATroubledServerTest, ShowsTheDatabaseDownAndTheIdleLanes) {
    cli::KorvaneClient client = server_->connect();
    ASSERT_TRUE(client.isConnected()) << client.error();
    // A queue of one drops nothing: every request is answered.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.sendRequest(3, ""));
    for (int i = 0; i < 3; ++i) {
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(client.receiveReply(reply, 10000), cli::KorvaneClient::Wait::Frame);
    }
    // The first tick's attempt to connect of each of the four lanes, once
    // published.
    const std::string scrape = waitForMetric("korvane_database_failed_opens_total 4\n");
    EXPECT_NE(scrape.find("korvane_database_up 0\n"), std::string::npos);
    EXPECT_NE(scrape.find("korvane_receive_queue_bound 1\n"), std::string::npos);
    EXPECT_NE(scrape.find("korvane_requests_dropped_total 0\n"), std::string::npos);
    EXPECT_NE(scrape.find("korvane_connections_open 1\n"), std::string::npos);
    EXPECT_NE(scrape.find("korvane_lane_command{lane=\"4\"} -1\n"), std::string::npos) << scrape;
    const std::string page = get("/");
    EXPECT_NE(page.find("<span class=\"down\">down</span>"), std::string::npos);
    EXPECT_NE(page.find("<th>Lane 4</th><td>idle</td>"), std::string::npos);
}

TEST_F(StatusPageOfAFileThatIsNoDatabaseTest, IsAFailedOpenUntilADatabaseTakesItsPlace) {
    // Tried again and again: the first tick's open and at least one reconnect.
    const std::string counter = "\nkorvane_database_failed_opens_total ";
    std::string scrape;
    for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        scrape = get("/metrics");
        const auto at = scrape.find(counter);
        if (at != std::string::npos && std::stoi(scrape.substr(at + counter.size())) >= 2)
            break;
    }
    EXPECT_NE(scrape.find("korvane_database_up 0\n"), std::string::npos) << scrape;
    EXPECT_EQ(scrape.find(counter + "0\n"), std::string::npos) << scrape;
    EXPECT_EQ(scrape.find(counter + "1\n"), std::string::npos) << scrape;
    EXPECT_NE(get("/").find("<span class=\"down\">down</span>"), std::string::npos);
    EXPECT_NE(server_->waitForOutput("file is not a database"), std::string::npos)
        << server_->output();

    // A database in its place is found by the next reconnect.
    const fs::path good = server_->dir() / "good";
    fs::create_directories(good);
    std::ofstream(good / "Ostrel.udl") << "[oledb]\nProvider=SQLite;Data Source=korvane.db\n";
    ASSERT_EQ(RunCommand("'" + BuiltBinary("src/tools/dbtool/korvane-dbtool").string() +
                         "' init --udl '" + (good / "Ostrel.udl").string() + "' >/dev/null 2>&1")
                  .status,
              0);
    std::ofstream seed(good / "seed.sql");
    for (const std::string& statement : SeedUsersSql()) seed << statement << ";\n";
    seed.close();
    ASSERT_EQ(RunCommand("sqlite3 '" + (good / "korvane.db").string() + "' < '" +
                         (good / "seed.sql").string() + "'")
                  .status,
              0);
    fs::rename(good / "korvane.db", server_->dir() / "korvane.db");
    waitForMetric("korvane_database_up 1\n");
    LoggedIn(*server_, kAdmin);
}

TEST_F(StatusPageTest, ChromiumRendersThePageWithTheLoggedInUsers) {
    if (RunCommand("command -v chromium >/dev/null 2>&1").status != 0)
        GTEST_SKIP() << "chromium is not installed";
    cli::ClientSession admin = LoggedIn(*server_, kAdmin);
    cli::ClientSession quoted = LoggedIn(*server_, kQuoted);
    Call(admin, 4, nlohmann::ordered_json::object());
    // Wait until the published snapshot holds both users and command 4.
    for (int i = 0; i < 200; ++i) {
        const std::string page = get("/");
        if (page.find("o&#39;neil") != std::string::npos &&
            page.find("获取基本信息") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const fs::path profile = server_->dir() / "chromium-profile";
    const CommandRun run = RunCommand(
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run "
        "--user-data-dir=" +
        profile.string() + " --dump-dom http://127.0.0.1:" + std::to_string(statusPort_) +
        "/ 2>/dev/null");
    ASSERT_EQ(run.status, 0) << run.out;
    // The DOM as the browser built it: the users' table with both accounts,
    // and the latency charts as SVG elements.
    const std::string& dom = run.out;
    const auto table = dom.find("<table id=\"users\">");
    ASSERT_NE(table, std::string::npos) << dom;
    const std::string users = dom.substr(table, dom.find("</table>", table) - table);
    EXPECT_NE(users.find("<td>admin</td>"), std::string::npos) << users;
    EXPECT_NE(users.find("<td>o'neil</td>"), std::string::npos) << users;
    // Warehouses by name, as the login reads them.
    EXPECT_NE(users.find(std::string("<td>") + kWarehouse1 + "</td>"), std::string::npos) << users;
    EXPECT_NE(users.find(std::string("<td>") + kWarehouse2 + "</td>"), std::string::npos) << users;
    // The fixture's server has no [Sms] account.
    EXPECT_NE(dom.find("not configured"), std::string::npos);
    EXPECT_NE(dom.find("<td>SQLite</td>"), std::string::npos);
    EXPECT_NE(dom.find("<svg"), std::string::npos);
    EXPECT_NE(dom.find("获取基本信息"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
