// korvane-cli as a person or a script runs it, against the real server.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "SessionCalls.h"

namespace fs = std::filesystem;
using korvane::test::kAdmin;
using korvane::test::kClerk;
using korvane::test::kQuoted;
using korvane::test::ServerFixture;
using korvane::test::TestUser;
using json = nlohmann::ordered_json;

namespace {

// What one run left behind. The exit code stays -1 when the command did not end by a normal exit,
// so it matches none of the codes the tests expect.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written as close, escaped quote, reopen: o'neil becomes 'o'\''neil'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// text, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file in the temporary folder that is gone with the object.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        static int counter = 0;
        // The process id keeps test programs that run side by side apart, and the counter
        // separates the files within one of them.
        path_ = fs::temp_directory_path() /
                ("korvane-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // The unnamed stream is closed at the end of this statement, so the content is on disk
        // before a command is given the path.
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { fs::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs korvane-cli with args; env is put in front ("KORVANE_PASSWORD=..."),
// stdinText is fed to it.
CliRun Cli(const std::string& args, const std::string& env = "",
           const std::string& stdinText = "") {
    // popen hands back standard output alone, so input and error go through files. Both objects
    // must live until the command has ended and its error text has been read.
    TempFile in(stdinText);
    TempFile err("");
    // A password in the environment of the test run is removed first, so that only env decides
    // whether there is one. args goes into the shell line as it is: callers quote the parts that
    // need it, and may not rely on a terminal, as standard input is a file.
    const std::string command = "env -u KORVANE_PASSWORD " + env + " " +
                                Quote(korvane::test::BuiltBinary("src/cli/korvane-cli").string()) +
                                " " + args + " < " + Quote(in.path().string()) + " 2> " +
                                Quote(err.path().string());
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    // Reading to the end of the output comes first; pclose then waits for the command and returns
    // its wait status, from which the exit code is taken.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(err.path());
    return run;
}

// Quoted for the shell, because the result becomes part of the command line that Cli builds.
std::string PasswordOf(const TestUser& user) {
    return "KORVANE_PASSWORD=" + Quote(user.password);
}

// A port on which the kernel completes every connection and nobody ever
// reads or answers: a server that hangs.
class SilentPort {
public:
    // The port is left at 0, so the kernel picks a free one at bind, and getsockname then reads
    // back which it was. No accept is ever called: the backlog lets clients connect, and then they
    // wait.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t len = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &len);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    std::string target() const { return "--port " + std::to_string(port_); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The TZ value of a zone whose clock is six hours off this process's local
// clock, which the server shares: a login from it is in another hour.
std::string ZoneSixHoursOff() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Moves towards the side with room, so the result stays between -6 and +12 hours for real
    // zones. UTC+1 becomes UTC+7, while UTC+8 becomes UTC+2.
    const long offset = local.tm_gmtoff + (local.tm_gmtoff <= 6 * 3600 ? 6 : -6) * 3600;
    const long magnitude = offset < 0 ? -offset : offset;
    // POSIX writes the offset west of Greenwich: UTC+8 is "-8".
    char zone[32];
    // The sign is therefore turned round: a shifted offset of 7200 seconds gives "KVN-02:00", and
    // -7200 gives "KVN+02:00". Minutes are kept for zones such as UTC+5:30, which becomes
    // "KVN-11:30".
    std::snprintf(zone, sizeof zone, "KVN%c%02ld:%02ld", offset < 0 ? '+' : '-', magnitude / 3600,
                  magnitude % 3600 / 60);
    return zone;
}

// Runs every test against one server that is started once for the suite. Tests therefore share its
// database and its log: what one of them stores is there for the next, and a user must be logged
// out before another test logs in.
class CliE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        korvane::test::ServerOptions options;
        // The extra statements come after the shop data because the first one updates a warehouse
        // that must already be there. The other two form a chain for the order import: the outside
        // product HX-1 maps to a product body, and the trade list gives that body the item I-RED.
        options.seedSql = korvane::test::SeedShopSql();
        for (const char* sql : {
                 "UPDATE backend_Fennick_Repertory SET ExpressAddress_1 = '江苏省苏州市', "
                 "ExpressAddress_2 = '工业园区星湖街 1 号', ExpressAddress_3 = '', "
                 "ExpressPhone = '0512-00000001', ExpressAddressInfo = '苏州仓库' "
                 "WHERE RepertoryID = 1",
                 "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1) "
                 "VALUES ('M-CUP', '杯子套装', 'I-RED')",
                 "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body) "
                 "VALUES ('HX-1', '杯子套装')",
             })
            options.seedSql.push_back(sql);
        server_ = new ServerFixture(options);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // A server that failed to start is reported here, for each test with its reason; a fatal
    // failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(server_->started()) << server_->startError(); }

    static std::string Target() { return "--port " + std::to_string(server_->port()); }

    // korvane-cli logged in as user; returns once the server has seen the
    // connection go, so that the next login of the same user is not refused
    // as a second one.
    static CliRun CliAs(const TestUser& user, const std::string& args,
                        const std::string& stdinText = "") {
        // The place in the log is noted before the run, so that the logout of an earlier run of
        // the same user cannot be taken for this one.
        const std::size_t from = server_->output().size();
        CliRun run = Cli("--login " + Quote(user.account) + " " + Target() + " " + args,
                         PasswordOf(user), stdinText);
        // Code 4 means the login was refused. Such a run never logs out, and waiting for the line
        // would only fail.
        if (run.exitCode != 4) {
            const std::string logout = " 用户 uid " + std::to_string(user.uid) + " 登出！";
            EXPECT_NE(server_->waitForOutput(logout, from), std::string::npos) << logout;
        }
        return run;
    }

    static ServerFixture* server_;
};
ServerFixture* CliE2e::server_ = nullptr;

TEST_F(CliE2e, SendPrintsTheReplyAsJson) {
    CliRun run = Cli(Target() + " send 3 '{\"client_version\": \"2.4.1\"}'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(json::parse(run.out), json({{"up_to_date", true}, {"current_version", "2.4.1"}}));
}

TEST_F(CliE2e, RequestsComeFromStandardInputOrAFile) {
    const std::string request = "{\"client_version\": \"2.4.1\"}";
    // The second line leaves the request out altogether. It is still sent, and as it names no
    // version the reply says up_to_date false.
    const std::string sessionLines = "{\"id\": 3, \"request\": " + request + "}\n{\"id\": 3}\n";
    TempFile requestFile(request);
    TempFile sessionFile(sessionLines);
    const json reply = {{"up_to_date", true}, {"current_version", "2.4.1"}};
    // The output is compared as text, not as parsed JSON, so the key order, the compact form and
    // the single newline after each reply are checked too.
    const json sessionOut =
        json({{"id", 3}, {"reply", reply}}).dump() + "\n" +
        json({{"id", 3}, {"reply", {{"up_to_date", false}, {"current_version", "2.4.1"}}}}).dump() +
        "\n";
    struct Case {
        std::string args;
        std::string stdinText;
        std::string out;
    };
    // One request and one pair of session lines go in by each route: standard input named by "-",
    // a file named by "@", and for session also standard input by default. The output must not
    // depend on the route.
    const Case cases[] = {
        {"send 3 -", request, reply.dump() + "\n"},
        {"send 3 @" + Quote(requestFile.path().string()), "", reply.dump() + "\n"},
        {"session", sessionLines, sessionOut},
        {"session -", sessionLines, sessionOut},
        {"session @" + Quote(sessionFile.path().string()), "", sessionOut},
    };
    for (const Case& c : cases) {
        CliRun run = Cli(Target() + " " + c.args, "", c.stdinText);
        EXPECT_EQ(run.exitCode, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

// Pins the codes scripts rely on: 0 for success, 1 for no connection, 2 for input that is refused
// and 3 for a reply that does not come in time. Code 4, a refused login, has its own test below.
TEST_F(CliE2e, ExitCodes) {
    SilentPort silent;
    // A valid first line. Followed by a bad one, it shows that a single refused line makes the
    // whole session end with 2.
    const std::string line3 = "{\"id\": 3, \"request\": {\"client_version\": \"x\"}}\n";
    struct Case {
        std::string args;
        std::string stdinText;
        int exitCode;
        std::string err;  // a part of standard error
    };
    const Case cases[] = {
        {Target() + " send 3 '{\"client_version\": \"2.4.1\"}'", "", 0, ""},
        {Target() + " session", line3 + "{\"id\": 35}\n", 0, ""},  // 35 has no reply to miss
        {"--help", "", 0, ""},
        // Refused before any connection is tried: port 1 would give 1.
        {"--port 1 send 13", "", 2, "korvane-cli: 13 is not a command"},
        {Target() + " send 13", "", 2, "13 is not a command"},
        {Target() + " send 50 '{}'", "", 2, "50 is not a command"},
        {Target() + " session", line3 + "{\"id\": 13}\n", 2, ""},
        {Target() + " session", "not json\n", 2, ""},
        {Target() + " send 3 '{not json'", "", 2, "parse error"},
        {Target() + " send 3 '{\"no_such_field\": 1}'", "", 2, "no_such_field"},
        {Target() + " send 3 '{\"client_version\": 5}'", "", 2, "client_version"},
        {Target() + " send 3 @/nonexistent/request.json", "", 2, "cannot read"},
        {Target() + " send 3 -", "{\"client_version\":", 2, ""},
        {Target() + " session '{\"id\": 3}'", "", 2, "session reads from - or @FILE"},
        {Target() + " session @/nonexistent/lines", "", 2, "cannot read"},
        {Target(), "", 2, ""},
        {Target() + " frobnicate", "", 2, ""},
        {"describe 13", "", 2, "13 is not a command"},
        {"--port 1 send 3", "", 1, "cannot connect"},
        {"--port 1 session", line3, 1, "cannot connect"},
        {silent.target() + " --timeout 200 send 3", "", 3, "no reply within 200 ms\n"},
        {Target() + " --timeout 200 send 4", "", 3,
         "no reply within 200 ms; the server answers command 4 only after a login (--login)\n"},
        {silent.target() + " --timeout 200 session", line3, 3, "did not arrive within 200 ms"},
        {silent.target() + " --timeout 200 --login admin send 3", "", 3,
         "no answer to the login within 200 ms"},
    };
    for (const Case& c : cases) {
        // The password is there for the case with --login, which needs one to get as far as
        // waiting for the answer. The silent port never judges it, so its value does not matter.
        CliRun run = Cli(c.args, "KORVANE_PASSWORD=x", c.stdinText);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.err;
        // An empty expected text is found in any output, so those cases check the code alone.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << "\n" << run.err;
    }
}

TEST_F(CliE2e, LoginSaysWhoIsLoggedIn) {
    struct Case {
        const TestUser& user;
        std::string err;
    };
    // The account with an apostrophe shows that such a name survives the shell quoting and the
    // login. Each line is compared with the whole of standard error, so nothing else may be
    // written there.
    const Case cases[] = {
        {kAdmin, "korvane-cli: logged in as admin: uid 7, authority 3, warehouse 苏州仓\n"},
        {kClerk, "korvane-cli: logged in as clerk: uid 8, authority 1, warehouse 无仓库类型\n"},
        {kQuoted, "korvane-cli: logged in as o'neil: uid 9, authority 4, warehouse 上海仓\n"},
    };
    for (const Case& c : cases) {
        // The version sent is out of date on purpose: the reply must still name the current one,
        // which shows that the command ran after the login.
        CliRun run = CliAs(c.user, "send 3 '{\"client_version\": \"old\"}'");
        EXPECT_EQ(run.exitCode, 0) << c.user.account;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(json::parse(run.out).value("current_version", "?"), "2.4.1");
    }
}

TEST_F(CliE2e, RefusedLoginsAreExplained) {
    // The clerk stays logged in over a connection of its own.
    cli::ClientSession clerk = korvane::test::LoggedIn(*server_, kClerk);
    struct Case {
        std::string env;
        std::string account;
        std::string err;
    };
    const Case cases[] = {
        {"KORVANE_PASSWORD=wrong", "admin",
         "korvane-cli: login refused: 1 (wrong account or password)\n"},
        {"KORVANE_PASSWORD=wrong", "nobody",
         "korvane-cli: login refused: 1 (wrong account or password)\n"},
        {PasswordOf(kClerk), kClerk.account,
         "korvane-cli: login refused: 2 (already logged in elsewhere)\n"},
        {PasswordOf(kAdmin) + " TZ=" + ZoneSixHoursOff(), "admin",
         "korvane-cli: login refused: 本机时间与服务器时间不符：本机时间："},
    };
    for (const Case& c : cases) {
        CliRun run = Cli("--login " + Quote(c.account) + " " + Target() + " send 3", c.env);
        EXPECT_EQ(run.exitCode, 4) << c.env;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.env;
    }
}

TEST_F(CliE2e, SessionAnswersOneLinePerRequestInOrder) {
    // Good and bad lines are mixed: the third and fourth are refused, yet the two after them must
    // still be answered. The last one carries an escaped newline inside a text, which must not
    // split the request.
    const std::string input =
        "{\"id\": 3, \"request\": {\"client_version\": \"2.4.1\"}}\n"
        "{\"id\": 35, \"request\": {}}\n"
        "{\"id\": 13}\n"
        "not json\n"
        "{\"id\": 8, \"request\": {}}\n"
        "{\"id\": 36, \"request\": {\"page_text\": \"a\\nb\"}}\n";
    CliRun run = CliAs(kAdmin, "--timeout 2000 session", input);
    std::vector<json> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    // Stops the test here when the count is wrong, as the checks below index up to lines[5].
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0],
              json({{"id", 3}, {"reply", {{"up_to_date", true}, {"current_version", "2.4.1"}}}}));
    // Command 35 has no reply by design, so its line holds null and no error, unlike the refused
    // command after it.
    EXPECT_EQ(lines[1], json({{"id", 35}, {"reply", nullptr}}));
    EXPECT_EQ(lines[2], json({{"id", 13},
                              {"reply", nullptr},
                              {"error", "13 is not a command (korvane-cli describe lists them)"}}));
    // The wording for a line that is not JSON is left open; only the presence of an error is
    // required.
    EXPECT_TRUE(lines[3].contains("error"));
    EXPECT_EQ(lines[3]["reply"], nullptr);
    // The logged-in user's id was filled in, so the authority check passes.
    EXPECT_EQ(lines[4]["reply"].value("error_text", "?"), "0");
    EXPECT_EQ(lines[5], json({{"id", 36}, {"reply", {{"error_text", "0"}}}}));
    EXPECT_EQ(run.exitCode, 2);  // the lines that were refused
}

// Every order of the file reaches the server; one in a hundred has a mapped
// product code, so that the test stores a hundred rows, not ten thousand
// (the import's speed is the orders benchmark's business).
TEST_F(CliE2e, TenThousandOrdersImportedFromAFile) {
    constexpr int kOrders = 10000;
    constexpr int kMappedEvery = 100;
    json request = {{"source", "haixin"}};
    // A null value marks a list whose entries differ from order to order; the others repeat one
    // value, since all lists need an entry for each order.
    const std::pair<const char*, const char*> columns[] = {
        {"product_codes", nullptr}, {"consignee_names", "王五"},
        {"phones", "13900000000"},  {"provinces", "江苏"},
        {"cities", "苏州"},         {"counties", "吴中"},
        {"unused_list", ""},        {"addresses", "东吴路1号"},
        {"order_ids", nullptr},     {"create_dates", "2026/3/5 10:00"},
        {"prices", "59.90"},        {"quantities", "1"},
    };
    for (const auto& [list, value] : columns) {
        // The reference is taken anew for each list: ordered_json keeps its members in a vector,
        // so adding the next list may move the earlier ones.
        json& entries = request[list] = json::array();
        for (int i = 0; i < kOrders; ++i) {
            if (value)
                entries.push_back(value);
            else if (std::string_view(list) == "order_ids")
                entries.push_back("HX-ORDER-" + std::to_string(i));
            else  // the last order is one of the mapped ones
                entries.push_back(i % kMappedEvery == kMappedEvery - 1 ? "HX-1" : "HX-NONE");
        }
    }
    TempFile file(request.dump());
    ASSERT_GT(fs::file_size(file.path()), 1000000u);  // far beyond a command line

    CliRun run = CliAs(kAdmin, "--timeout 60000 send 33 @" + Quote(file.path().string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The 100 mapped orders are inserted and the other 9900 counted as unmapped. None may count as
    // existing, as each order id occurs once and no other test imports orders.
    EXPECT_EQ(json::parse(run.out), json({{"error_text", "0"},
                                          {"inserted", kOrders / kMappedEvery},
                                          {"existing", 0},
                                          {"unmapped", kOrders - kOrders / kMappedEvery}}));
}

// The update sequence of docs/refdata.md: read the warehouse, send its record
// back whole with the one field changed.
TEST_F(CliE2e, AnUpdateSendsTheWholeRecordBack) {
    CliRun read = CliAs(kAdmin, "send 8 '{\"operation\": 1}'");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const json warehouses = json::parse(read.out)["warehouses"];
    // Stays null when no warehouse has the name, which the assertion after the loop turns into a
    // failure that shows the output.
    json record;
    for (const json& w : warehouses)
        if (w["repertory_name"] == korvane::test::kWarehouse1)
            record = w;
    ASSERT_TRUE(record.is_object()) << read.out;

    json update = record;
    update.erase("repertory_id");
    update["operation"] = 2;
    update["express_phone"] = "0512-1234";
    TempFile file(update.dump());
    CliRun write = CliAs(kAdmin, "send 8 @" + Quote(file.path().string()));
    ASSERT_EQ(write.exitCode, 0) << write.err;

    // Built from the record that was read, not from the update, so it still has repertory_id and
    // has no operation. Any field lost on the way back would show up in the comparison.
    json expected = record;
    expected["express_phone"] = "0512-1234";
    // The reply to the write lists the warehouses again, and the changed one is expected in first
    // place.
    EXPECT_EQ(json::parse(write.out)["warehouses"][0], expected);
    // Makes sure the seeded address was really there; otherwise the comparison could pass with
    // texts that were empty before and after.
    EXPECT_EQ(expected["express_address_2"], "工业园区星湖街 1 号");
}

TEST_F(CliE2e, DescribeShowsLogTextAndMessages) {
    struct Case {
        std::string args;
        std::string part;
    };
    // A bare describe gives one line per command, with "-" where a request or reply is missing,
    // and log texts are shown with placeholders such as %d left in. With a number it lists the
    // messages and their fields.
    const Case cases[] = {
        {"describe", "2  开始查询：校验Login信息!!  KV_Login_Requst -> KV_Login_Reply\n"},
        {"describe",
         "28  修改已发货快递单号！！ Uid = %d  KV_HandSentExpressNumber_Request -> "
         "KV_HandSentExpressNumber_Reply\n"},
        {"describe", "35  释放数据锁定  KV_PrintFreeLock_Notice -> -\n"},
        {"describe", "56  查询发货通知  - -> KV_SendGoodsMsg_Reply\n"},
        {"describe 2",
         "command 2: 开始查询：校验Login信息!!\nrequest: KV_Login_Requst\n"
         "  account text\n  password text\n  client_time text\n"
         "reply: KV_Login_Reply\n"},
        {"describe 33", "command 33: 导入订单！！\nrequest: KV_ImportOrder_Request\n"},
        {"describe 35", "reply: none\n"},
        {"describe 56", "command 56: 查询发货通知\nrequest: none\nreply: KV_SendGoodsMsg_Reply\n"},
    };
    for (const Case& c : cases) {
        // No port is passed, because describe is expected to work without a server.
        CliRun run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args;
        EXPECT_NE(run.out.find(c.part), std::string::npos) << c.args << "\n" << run.out;
    }
}

}  // namespace
