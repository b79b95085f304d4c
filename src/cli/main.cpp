// korvane-cli: send commands to a Korvane server from a terminal or a script.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/ClientSession.h"
#include "mox/PasswordInput.h"

namespace {

enum ExitCode { kDone = 0, kNoConnection = 1, kUsageOrRefused = 2 };

constexpr const char* kDescription =
    R"(Sends commands to a Korvane server and prints the replies as JSON.

  send ID [JSON]   one request; its fields by name as a JSON object (missing
                   fields keep their defaults). Prints the reply as JSON, or
                   null when none arrives within the time-out.
  session          reads JSON lines {"id": N, "request": {...}} from standard
                   input, sends each in order over one connection and prints
                   one line {"id": N, "reply": {...}} (or "reply": null) each.
  describe [ID]    the request and reply fields of a command, names and types
                   in wire order; without ID, the list of commands.

--login ACCOUNT logs in first (command 2, with this machine's local time).
The password is read from the environment variable KORVANE_PASSWORD, or asked
at the terminal without echo; it is never taken from the command line. Once
logged in, a request's user_id is filled with the logged-in user's id unless
the JSON sets it.

Exit codes: 0 done, 1 no connection, 2 usage error or login refused.

Example:
  KORVANE_PASSWORD=secret korvane-cli --login admin send 3 '{"client_version": "2.4.1"}')";

std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8081;
    int timeoutMs = 5000;
    std::string login;
};

// Connects and logs in as asked. Returns an exit code when it cannot go on.
std::optional<int> Open(const Options& options, std::optional<korvane::ClientSession>& session) {
    korvane::KorvaneClient client;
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
        return kUsageOrRefused;
    }
    auto reply = session->login(options.login, *password, options.timeoutMs);
    if (!reply) {
        std::cerr << "korvane-cli: no answer to the login\n";
        return session->connectionLost() ? kNoConnection : kUsageOrRefused;
    }
    const std::string error = reply->value("error_text", std::string("?"));
    if (!error.empty()) {
        std::cerr << "korvane-cli: login refused: " << error << "\n";
        return kUsageOrRefused;
    }
    return std::nullopt;
}

int Send(const Options& options, int32_t id, const std::string& jsonText) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    try {
        if (!jsonText.empty())
            request = nlohmann::ordered_json::parse(jsonText);
        (void)korvane::RequestBytesFromJson(id, request);  // usage errors before connecting
    } catch (const std::exception& e) {
        std::cerr << "korvane-cli: " << e.what() << "\n";
        return kUsageOrRefused;
    }
    std::optional<korvane::ClientSession> session;
    if (auto code = Open(options, session))
        return *code;
    auto reply = session->call(id, request, options.timeoutMs);
    std::cout << (reply ? Dump(*reply) : "null") << std::endl;
    return session->connectionLost() && !reply ? kNoConnection : kDone;
}

int Session(const Options& options) {
    std::optional<korvane::ClientSession> session;
    if (auto code = Open(options, session))
        return *code;
    std::string line;
    int code = kDone;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        nlohmann::ordered_json out;
        try {
            const nlohmann::ordered_json in = nlohmann::ordered_json::parse(line);
            if (!in.is_object() || !in.contains("id") || !in["id"].is_number_integer())
                throw std::invalid_argument(R"(expected {"id": N, "request": {...}})");
            const auto id = in["id"].get<int32_t>();
            out["id"] = id;
            auto reply = session->call(id, in.value("request", nlohmann::ordered_json::object()),
                                       options.timeoutMs);
            out["reply"] = reply ? *reply : nlohmann::ordered_json(nullptr);
        } catch (const std::exception& e) {
            // One line per request, so a script can pair answers with lines.
            if (!out.contains("id"))
                out["id"] = nullptr;
            out["reply"] = nullptr;
            out["error"] = e.what();
            code = kUsageOrRefused;
        }
        std::cout << Dump(out) << std::endl;
        if (session->connectionLost()) {
            std::cerr << "korvane-cli: connection lost\n";
            return kNoConnection;
        }
    }
    return code;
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
    std::string sendJson;
    CLI::App* send = app.add_subcommand("send", "send one request, print its reply");
    send->add_option("ID", sendId, "command id")->required();
    send->add_option("JSON", sendJson, "request fields as a JSON object");

    CLI::App* session = app.add_subcommand("session", "JSON lines in, JSON lines out");

    std::optional<int32_t> describeId;
    CLI::App* describe = app.add_subcommand("describe", "fields of a command");
    describe->add_option("ID", describeId, "command id");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kDone : kUsageOrRefused;
    }

    if (*describe) {
        const std::string text = korvane::DescribeCommands(describeId);
        if (text.empty()) {
            std::cerr << "korvane-cli: " << *describeId << " is not a command\n";
            return kUsageOrRefused;
        }
        std::cout << text;
        return kDone;
    }
    if (*send)
        return Send(options, sendId, sendJson);
    if (*session)
        return Session(options);
    return kUsageOrRefused;
}
