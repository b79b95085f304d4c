#pragma once
// A client session in JSON: requests given as JSON objects (fields by name,
// missing fields keep their defaults), replies handed back as JSON objects.
// Remembers the user logged in over it and fills the user id of later
// requests with it unless the request sets one.
//
// Thread contract: one thread per object.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/KorvaneClient.h"

namespace cli {

// The request message bytes of command id from its JSON form. An id that is
// not a command has no message: its JSON must be empty. Throws
// std::invalid_argument for a field of the wrong type or one the message
// does not have.
std::string RequestBytesFromJson(int32_t id, const nlohmann::ordered_json& request);
// The reply message of command id as JSON; for an id that is not a command,
// the bytes in hexadecimal under "bytes".
nlohmann::ordered_json ReplyJsonFromBytes(int32_t id, std::string_view bytes);
// Whether the server answers command id at all (35 is a notice).
bool CommandHasReply(int32_t id);

// Request and reply fields of a command, one per line, names and types in
// wire order; without an id, the list of commands. Empty for an unknown id.
std::string DescribeCommands(std::optional<int32_t> id);

class ClientSession {
public:
    explicit ClientSession(KorvaneClient client) : client_(std::move(client)) {}

    KorvaneClient& client() { return client_; }
    bool connectionLost() const { return connectionLost_; }

    // The message bytes of a request, with the user id filled in as call()
    // does (for senders that pipeline requests themselves).
    std::string requestBytes(int32_t id, nlohmann::ordered_json request) const;

    // Sends one request and waits up to timeoutMs for its reply. nullopt:
    // no reply arrived in time (or the command has none, or the connection
    // is gone; see connectionLost()). Throws std::invalid_argument like
    // RequestBytesFromJson.
    std::optional<nlohmann::ordered_json> call(int32_t id, nlohmann::ordered_json request,
                                               int timeoutMs);

    // Command 2 with the client's local time. On an empty error text the
    // user id is remembered for later requests. nullopt: no reply.
    std::optional<nlohmann::ordered_json> login(const std::string& account,
                                                const std::string& password, int timeoutMs);
    std::optional<int32_t> userId() const { return userId_; }

private:
    KorvaneClient client_;
    std::optional<int32_t> userId_;
    bool connectionLost_ = false;
};

// The local time as a client writes it: "YYYY-MM-DD HH:MM:SS".
std::string LocalClientTime();

}  // namespace cli
