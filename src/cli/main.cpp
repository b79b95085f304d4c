// korvane-cli: send commands to a Korvane server from a terminal or a script.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/ClientSession.h"
#include "cli/LoginReport.h"
#include "cli/RequestInput.h"
#include "mox/PasswordInput.h"
#include "protocol/CommandMessages.h"

namespace {

// Scripts tell the outcomes apart by these; docs/client.md lists them.
enum ExitCode {
    // These become the process's exit status and are repeated in kDescription, so a changed value
    // must be changed there too.
    kDone = 0,
    kNoConnection = 1,
    kUsage = 2,
    kNoReply = 3,
    kLoginRefused = 4,
};

// The raw string ends at the first closing parenthesis directly followed by a double quote, so the
// help text must not contain that pair.
constexpr const char* kDescription =
    R"(Sends commands to a Korvane server and prints the replies as JSON.

  send ID [REQUEST]  one request; its fields by name as a JSON object (missing
                     fields keep their defaults), "-" to read that object from
                     standard input or "@FILE" from a file. Prints the reply as
                     JSON, or null when none arrives within the time-out.
  session [INPUT]    reads JSON lines {"id": N, "request": {...}} from standard
                     input ("-", the default) or from "@FILE", sends each in
                     order over one connection and prints one line
                     {"id": N, "reply": {...}} (or "reply": null) each.
  describe [ID]      a command's log text and its request and reply fields,
                     names and types in wire order; without ID, the list of
                     commands.

--login ACCOUNT logs in first (command 2, with this machine's local time) and
says on standard error who is logged in or why the server refused. The
password is read from the environment variable KORVANE_PASSWORD, or asked at
the terminal without echo; it is never taken from the command line. Once
logged in, a request's user_id is filled with the logged-in user's id unless
the JSON sets it.

Exit codes: 0 done; 1 no connection, or the connection was lost; 2 usage
error (also an id that is not a command, a request that is not understood);
3 no reply within the time-out; 4 login refused.

Example:
  KORVANE_PASSWORD=secret korvane-cli --login admin send 3 '{"client_version": "2.4.1"}')";

// Indent -1 keeps the output on one line, which the session format needs. Non-ASCII text is
// printed as UTF-8, and invalid UTF-8 from a reply is replaced instead of making dump() throw.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string NotACommand(int32_t id) {
    return std::to_string(id) + " is not a command (korvane-cli describe lists them)";
}

// An empty login means that no login is made. timeoutMs is not a budget for the whole run:
// connecting, the login and each later call get it anew.
struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8081;
    int timeoutMs = 5000;
    std::string login;
};

// Connects and logs in as asked. Returns an exit code when it cannot go on.
std::optional<int> Open(const Options& options, std::optional<cli::ClientSession>& session) {
    cli::KorvaneClient client;
    if (!client.connect(options.host, options.port, options.timeoutMs)) {
        std::cerr << "korvane-cli: cannot connect to " << options.host << ":" << options.port
                  << ": " << client.error() << "\n";
        return kNoConnection;
    }
    session.emplace(std::move(client));
    if (options.login.empty())
        return std::nullopt;

    std::optional<std::string> password =
        mox::ReadPassword("KORVANE_PASSWORD", "Password for " + options.login + ": ");
    if (!password) {
        std::cerr << "korvane-cli: no password: set KORVANE_PASSWORD or run at a terminal\n";
        return kUsage;
    }
    auto reply = session->login(options.login, *password, options.timeoutMs);
    if (!reply) {
        if (session->connectionLost()) {
            std::cerr << "korvane-cli: connection lost during the login\n";
            return kNoConnection;
        }
        std::cerr << "korvane-cli: no answer to the login within " << options.timeoutMs << " ms\n";
        return kNoReply;
    }
    std::cerr << "korvane-cli: " << cli::LoginReport(options.login, *reply) << "\n";
    if (!cli::LoginAccepted(*reply))
        return kLoginRefused;
    return std::nullopt;
}

int Send(const Options& options, int32_t id, const std::string& argument) {
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(id);
    if (!command) {
        std::cerr << "korvane-cli: " << NotACommand(id) << "\n";
        return kUsage;
    }
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    try {
        std::string error;
        const std::optional<std::string> text = cli::ReadRequestText(argument, error);
        if (!text)
            throw std::invalid_argument(error);
        if (!text->empty())
            request = nlohmann::ordered_json::parse(*text);
        (void)cli::RequestBytesFromJson(id, request);  // usage errors before connecting
    } catch (const std::exception& e) {
        std::cerr << "korvane-cli: " << e.what() << "\n";
        return kUsage;
    }
    std::optional<cli::ClientSession> session;
    if (auto code = Open(options, session))
        return *code;
    auto reply = session->call(id, request, options.timeoutMs);
    std::cout << (reply ? Dump(*reply) : "null") << std::endl;
    if (reply || !cli::CommandHasReply(id))
        return kDone;
    if (session->connectionLost()) {
        std::cerr << "korvane-cli: connection lost\n";
        return kNoConnection;
    }
    std::cerr << "korvane-cli: no reply within " << options.timeoutMs << " ms";
    if (options.login.empty() && (command->flags & protocol::wire::kBeforeLogin) == 0)
        std::cerr << "; the server answers command " << id << " only after a login (--login)";
    std::cerr << "\n";
    return kNoReply;
}

int Session(const Options& options, const std::string& input) {
    if (!cli::NamesStream(input)) {
        std::cerr << "korvane-cli: session reads from - or @FILE, not " << input << "\n";
        return kUsage;
    }
    std::ifstream file;
    std::string error;
    std::istream* in = cli::OpenRequestStream(input, file, error);
    if (!in) {
        std::cerr << "korvane-cli: " << error << "\n";
        return kUsage;
    }
    std::optional<cli::ClientSession> session;
    if (auto code = Open(options, session))
        return *code;
    std::string line;
    bool refusedLine = false;
    bool missedReply = false;
    while (std::getline(*in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        nlohmann::ordered_json out;
        try {
            const nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line);
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer())
                throw std::invalid_argument(R"(expected {"id": N, "request": {...}})");
            const auto id = entry["id"].get<int32_t>();
            out["id"] = id;
            if (!protocol::wire::FindCommand(id))
                throw std::invalid_argument(NotACommand(id));
            auto reply = session->call(id, entry.value("request", nlohmann::ordered_json::object()),
                                       options.timeoutMs);
            out["reply"] = reply ? *reply : nlohmann::ordered_json(nullptr);
            missedReply = missedReply || (!reply && cli::CommandHasReply(id));
        } catch (const std::exception& e) {
            // One line per request, so a script can pair answers with lines.
            if (!out.contains("id"))
                out["id"] = nullptr;
            out["reply"] = nullptr;
            out["error"] = e.what();
            refusedLine = true;
        }
        std::cout << Dump(out) << std::endl;
        if (session->connectionLost()) {
            std::cerr << "korvane-cli: connection lost\n";
            return kNoConnection;
        }
    }
    if (missedReply) {
        std::cerr << "korvane-cli: a reply did not arrive within " << options.timeoutMs << " ms\n";
        return kNoReply;
    }
    return refusedLine ? kUsage : kDone;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{kDescription, "korvane-cli"};
    app.require_subcommand(1);
    app.fallthrough();  // --host and friends may follow the subcommand too
    Options options;
    app.add_option("--host", options.host, "server address")->capture_default_str();
    app.add_option("--port", options.port, "server port")->capture_default_str();
    app.add_option("--timeout", options.timeoutMs, "milliseconds to wait for a reply")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--login", options.login, "log in as this account first");

    int32_t sendId = 0;
    std::string sendRequest;
    CLI::App* send = app.add_subcommand("send", "send one request, print its reply");
    send->add_option("ID", sendId, "command id")->required();
    send->add_option("REQUEST", sendRequest,
                     "request fields as a JSON object, - for standard input, @FILE for a file");

    std::string sessionInput = "-";
    CLI::App* session = app.add_subcommand("session", "JSON lines in, JSON lines out");
    session->add_option("INPUT", sessionInput, "- for standard input (default), @FILE for a file");

    std::optional<int32_t> describeId;
    CLI::App* describe = app.add_subcommand("describe", "log text and fields of a command");
    describe->add_option("ID", describeId, "command id");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kDone : kUsage;
    }

    if (*describe) {
        const std::string text = cli::DescribeCommands(describeId);
        if (text.empty()) {
            std::cerr << "korvane-cli: " << NotACommand(*describeId) << "\n";
            return kUsage;
        }
        std::cout << text;
        return kDone;
    }
    if (*send)
        return Send(options, sendId, sendRequest);
    if (*session)
        return Session(options, sessionInput);
    return kUsage;
}
