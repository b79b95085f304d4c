#pragma once
// What korvane-cli tells a person about a login reply (command 2): who is
// logged in, or why the server refused.

#include <string>

#include <nlohmann/json.hpp>

namespace cli {

// Whether the server logged the user in (an empty error text).
bool LoginAccepted(const nlohmann::ordered_json& reply);

// One line for standard error, without the newline:
//   logged in as admin: uid 7, authority 3, warehouse 苏州仓
//   login refused: 1 (wrong account or password)
// A refusal text the client cannot explain (the clock text, a database
// message) is shown as the server sent it.
std::string LoginReport(const std::string& account, const nlohmann::ordered_json& reply);

}  // namespace cli
