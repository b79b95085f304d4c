#include "cli/LoginReport.h"

#include <string_view>

namespace cli {
namespace {

struct Refusal {
    std::string_view errorText;
    std::string_view meaning;
};

// The texts of the login handler that do not speak for themselves.
constexpr Refusal kRefusals[] = {
    {"1", "wrong account or password"},
    {"2", "already logged in elsewhere"},
    {"0", "the account has no user id"},
    {"数据库连接失败", "the server cannot reach its database"},
};

// A missing or non-string error_text becomes "?". As that is not empty, a malformed reply counts
// as refused.
std::string ErrorText(const nlohmann::ordered_json& reply) {
    const auto found = reply.find("error_text");
    return found != reply.end() && found->is_string() ? found->get<std::string>() : "?";
}

}  // namespace

bool LoginAccepted(const nlohmann::ordered_json& reply) {
    return ErrorText(reply).empty();
}

std::string LoginReport(const std::string& account, const nlohmann::ordered_json& reply) {
    const std::string error = ErrorText(reply);
    if (error.empty()) {
        return "logged in as " + account + ": uid " + std::to_string(reply.value("user_id", 0)) +
               ", authority " + std::to_string(reply.value("authority", 0)) + ", warehouse " +
               reply.value("warehouse_name", std::string());
    }
    std::string line = "login refused: " + error;
    // An exact match adds its meaning: "2" gives "login refused: 2 (already logged in elsewhere)".
    // Other texts stay as they are.
    for (const Refusal& r : kRefusals)
        if (error == r.errorText)
            line += " (" + std::string(r.meaning) + ")";
    return line;
}

}  // namespace cli
