#include "cli/ClientSession.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "protocol/CommandMessages.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Going through unsigned char keeps bytes from 0x80 up from becoming negative indexes; byte 0xc5
// gives "c5".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

bool HasField(const protocol::wire::MessageType& type, std::string_view name) {
    for (const auto& f : type.fields())
        if (f.depth == 0 && f.name == name)
            return true;
    return false;
}

void DescribeFields(std::string& out, const char* title, const protocol::wire::MessageType* type) {
    out += title;
    if (!type) {
        out += ": none\n";
        return;
    }
    out += ": ";
    out += type->name;
    out += '\n';
    for (const auto& f : type->fields()) {
        out.append(2 + 2 * f.depth, ' ');
        out += f.name + " " + f.type + "\n";
    }
}

}  // namespace

std::string RequestBytesFromJson(int32_t id, const nlohmann::ordered_json& request) {
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(id);
    const bool empty = request.is_null() || (request.is_object() && request.empty());
    if (!command || !command->request) {
        if (!empty)
            throw std::invalid_argument("command " + std::to_string(id) +
                                        " carries no request fields");
        return {};
    }
    return command->request->jsonToBytes(request.is_null() ? nlohmann::ordered_json::object()
                                                           : request);
}

nlohmann::ordered_json ReplyJsonFromBytes(int32_t id, std::string_view bytes) {
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(id);
    if (!command || !command->reply)
        return {{"bytes", Hex(bytes)}};
    return command->reply->bytesToJson(bytes);
}

bool CommandHasReply(int32_t id) {
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(id);
    return !command || command->reply != nullptr;
}

std::string DescribeCommands(std::optional<int32_t> id) {
    std::string out;
    if (!id) {
        for (const auto& c : protocol::wire::AllCommands()) {
            out += std::to_string(c.id) + "  " + std::string(c.log_text) + "  " +
                   (c.request ? std::string(c.request->name) : "-") + " -> " +
                   (c.reply ? std::string(c.reply->name) : "-") + "\n";
        }
        return out;
    }
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(*id);
    if (!command)
        return out;
    out += "command " + std::to_string(command->id) + ": " + std::string(command->log_text) + "\n";
    DescribeFields(out, "request", command->request);
    DescribeFields(out, "reply", command->reply);
    return out;
}

std::string ClientSession::requestBytes(int32_t id, nlohmann::ordered_json request) const {
    const protocol::wire::CommandInfo* command = protocol::wire::FindCommand(id);
    if (userId_ && command && command->request && HasField(*command->request, "user_id")) {
        if (request.is_null())
            request = nlohmann::ordered_json::object();
        if (request.is_object() && !request.contains("user_id"))
            request["user_id"] = *userId_;
    }
    return RequestBytesFromJson(id, request);
}

std::optional<nlohmann::ordered_json> ClientSession::call(int32_t id,
                                                          nlohmann::ordered_json request,
                                                          int timeoutMs) {
    const std::string bytes = requestBytes(id, std::move(request));
    if (!client_.sendRequest(id, bytes)) {
        connectionLost_ = true;
        return std::nullopt;
    }
    if (!CommandHasReply(id))
        return std::nullopt;

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        protocol::CCmdKorvaneReply reply;
        switch (
            client_.receiveReply(reply, left.count() > 0 ? static_cast<int>(left.count()) : 0)) {
            case KorvaneClient::Wait::Frame:
                // A late reply to an earlier request that timed out.
                if (reply.commandId != id)
                    continue;
                return ReplyJsonFromBytes(id, reply.packager);
            case KorvaneClient::Wait::Timeout:
                return std::nullopt;
            case KorvaneClient::Wait::Closed:
            case KorvaneClient::Wait::Garbled:
                connectionLost_ = true;
                return std::nullopt;
        }
    }
}

std::optional<nlohmann::ordered_json> ClientSession::login(const std::string& account,
                                                           const std::string& password,
                                                           int timeoutMs) {
    nlohmann::ordered_json request = {
        {"account", account}, {"password", password}, {"client_time", LocalClientTime()}};
    auto reply = call(2, std::move(request), timeoutMs);
    // A reply without error_text reads as "?", which is not empty and so counts as a refusal;
    // userId_ then keeps its earlier value.
    if (reply && reply->value("error_text", std::string("?")).empty())
        userId_ = reply->value("user_id", 0);
    return reply;
}

std::string LocalClientTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The text takes 19 characters and a terminating NUL, so 32 bytes are enough for four-digit
    // years.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace cli
