#include "Rows.h"

namespace dbtool {

long long countOf(db::Connection& connection, const std::string& sql, const db::DbParams& params) {
    auto result = connection.execute(sql, params);
    if (result.rows->eof() || result.rows->isNull(0))
        return 0;
    return std::stoll(std::string(result.rows->text(0)));
}

std::string cellText(const db::ResultSet& rows, const char* column) {
    const std::size_t i = rows.column(column);
    return rows.isNull(i) ? std::string() : std::string(rows.text(i));
}

long long cellInteger(const db::ResultSet& rows, const char* column) {
    const std::string text = cellText(rows, column);
    // stoll throws on a text without leading digits or out of range, and both read as 0; "12abc"
    // reads as 12.
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace dbtool
