// The command examples of the documentation, run as printed against the real
// server on the demo data: the blocks are read from the markdown files, so an
// example that stops working, or works on nothing, fails here.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "ToolRun.h"

namespace fs = std::filesystem;
using korvane::test::BuiltBinary;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;

namespace {

constexpr const char* kPassword = "docs-Example-1";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The code blocks of a markdown text that run korvane-cli: fenced ones and
// ones indented by four blanks after a blank line.
std::vector<std::string> CliBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    std::istringstream in(markdown);
    std::string line, block;
    bool fenced = false, indented = false, afterBlank = true;
    auto close = [&] {
        if (block.find("korvane-cli") != std::string::npos)
            blocks.push_back(block);
        block.clear();
        indented = false;
    };
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (fenced)
                close();
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            block += line + "\n";
            continue;
        }
        const bool code = line.rfind("    ", 0) == 0 && (indented || afterBlank);
        if (code) {
            indented = true;
            block += line.substr(4) + "\n";
        } else if (indented && !line.empty()) {
            close();
        }
        afterBlank = line.empty();
    }
    close();
    return blocks;
}

int RunScript(const std::string& script, const fs::path& dir, std::string& output) {
    const fs::path file = dir / "examples.sh";
    std::ofstream(file, std::ios::binary) << script;
    const std::string command = "cd '" + dir.string() + "' && bash examples.sh 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// One call of korvane-cli as the script logged it.
struct Call {
    int status;
    std::string arguments;
    std::string reply;
};

std::vector<Call> ReadCalls(const std::string& log) {
    std::vector<Call> calls;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) {
            const std::size_t blank = line.find(' ', 4);
            calls.push_back({std::stoi(line.substr(4, blank - 4)), line.substr(blank + 1), {}});
        } else if (!calls.empty()) {
            calls.back().reply += line + "\n";
        }
    }
    return calls;
}

class DocsExamples : public ::testing::Test {
protected:
    void SetUp() override {
        ServerOptions options;
        options.demoData = true;
        server_ = std::make_unique<ServerFixture>(options);
        ASSERT_TRUE(server_->started()) << server_->startError();
        // The demo passwords are random; the examples log in as admin and staff.
        for (const char* account : {"admin", "staff"})
            ASSERT_EQ(0, Dbtool(std::string("user passwd --account ") + account)) << account;
    }

    // The blocks of the files, in order, as one script: korvane-cli is the
    // built client on the test server, and every call is logged with its
    // exit status and reply.
    std::string Script(const std::vector<const char*>& files) const {
        std::string script =
            "set -euo pipefail\n"
            "korvane-cli() {\n"
            "  local status=0\n"
            "  '" +
            BuiltBinary("src/cli/korvane-cli").string() + "' --port " +
            std::to_string(server_->port()) +
            " \"$@\" > reply.txt || status=$?\n"
            "  cat reply.txt\n"
            "  { printf '### %s %s\\n' \"$status\" \"$*\"; cat reply.txt; } >> calls.log\n"
            "  return $status\n"
            "}\n";
        for (const char* file : files)
            for (std::string block : CliBlocks(ReadAll(fs::path(KORVANE_SOURCE_DIR) / file))) {
                ReplaceAll(block, "build/src/cli/korvane-cli", "korvane-cli");
                ReplaceAll(block, "<admin's password>", kPassword);
                ReplaceAll(block, "KORVANE_PASSWORD=…",
                           std::string("KORVANE_PASSWORD=") + kPassword);
                // Send numbers begin with the day of the import.
                ReplaceAll(block, "2026-12-18", Today());
                script += "# " + std::string(file) + "\n" + block;
            }
        return script;
    }

    // korvane-dbtool on the server's database, with the examples' password;
    // its exit status.
    int Dbtool(const std::string& arguments) const {
        return tooltest::dbtool(
                   arguments + " --udl '" + (server_->dir() / "Ostrel.udl").string() + "'",
                   "KORVANE_PASSWORD='" + std::string(kPassword) + "'")
            .status;
    }

    std::unique_ptr<ServerFixture> server_;
};

TEST_F(DocsExamples, RunAsPrintedOnTheDemoShop) {
    const std::string script = Script({"README.md", "docs/refdata.md", "docs/orders.md"});
    std::string output;
    const int status = RunScript(script, server_->dir(), output);
    const std::string log = ReadAll(server_->dir() / "calls.log");
    ASSERT_EQ(0, status) << script << output;
    const std::vector<Call> calls = ReadCalls(log);
    for (const Call& call : calls)
        EXPECT_EQ(0, call.status) << call.arguments << "\n" << call.reply;

    // What each example has to act on: every call whose arguments, and a
    // blank after them, contain the first text answers with the second.
    const std::string today = Today();
    struct Case {
        std::string call;
        std::string reply;
    };
    const Case cases[] = {
        {"--login admin send 4 ", "\"repertory_name\":\"苏州仓\""},
        {"send 6 {\"operation\": 3", "\"error_text\":\"request\""},
        {"send 5 {\"operation\": 3", "\"error_text\":\"request\""},
        {"send 40 ", "\"红\""},
        {"session ", "\"order_ids\":[\"TB1\"]"},
        {"send 8 @update.json", "\"express_phone\":\"0512-1234\""},
        {"send 5 @update.json", "\"error_text\":\"request\""},
        {"send 33 ", "\"inserted\":3,\"existing\":0,\"unmapped\":0"},
        {"send 16 ", "\"send_number\":\"" + today + "-002\""},
        {"send 34 ", "{\"error_text\":\"\"}"},
        {"send 19 ", "\"shipped\":1"},
        {"send 17 ", "\"send_number\":\"" + today + "-000\""},
        {"send 23 ", "\"send_numbers\":[\"" + today + "-001\"]"},
        {"send 21 ", "\"result_code\":40"},
        {"send 18 ", "\"send_number\":\"" + today + "-002\""},
        {"send 30 ", "\"order_ids\":[\"O1\",\"O3\"]"},
    };
    for (const Case& c : cases) {
        int matched = 0;
        for (const Call& call : calls) {
            if ((call.arguments + " ").find(c.call) == std::string::npos)
                continue;
            ++matched;
            EXPECT_NE(call.reply.find(c.reply), std::string::npos) << call.arguments << "\n"
                                                                   << call.reply;
        }
        EXPECT_GT(matched, 0) << "no example runs " << c.call;
    }
}

// A user of a warehouse that the table lacks logs in to an empty warehouse
// name; the log says which user and warehouse, and the name appears once
// the warehouse is added.
TEST_F(DocsExamples, LoginToAMissingWarehouseIsAWarning) {
    ASSERT_EQ(0, Dbtool("user add --account nomad --uid 20 --authority 1 --repertory 9"));
    const std::string cli =
        BuiltBinary("src/cli/korvane-cli").string() + " --port " + std::to_string(server_->port());
    const std::string login = "KORVANE_PASSWORD='" + std::string(kPassword) + "' " + cli +
                              " --login nomad send 3 '{}' >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(0, std::system(login.c_str()));
    EXPECT_NE(std::string::npos,
              server_->waitForOutput("user \"nomad\" belongs to warehouse 9, which "
                                     "backend_Fennick_Repertory does not have"))
        << server_->output();

    ASSERT_EQ(0, Dbtool("warehouse set --id 9 --name 临时仓"));
    const std::size_t before = server_->output().size();
    ASSERT_EQ(0, std::system(login.c_str()));
    ASSERT_NE(std::string::npos, server_->waitForOutput("login of \"nomad\"", before));
    EXPECT_EQ(std::string::npos, server_->output().find("belongs to warehouse 9", before));
}

}  // namespace
