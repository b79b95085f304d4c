/*
 * Turns a connection description into a short label for people. The driver kind picks the wording,
 * and for ODBC a small parser looks up the driver name and then the data source name in the
 * connection string, so only those two values can reach the label.
 */
#include "db/DriverText.h"

#include <strings.h>

#include <cstring>
#include <string_view>

namespace db {
namespace {

// The value of key in an ODBC connection string ("A=1;Driver={x y};B=2"),
// braces taken off; empty when the key is not there.
std::string odbcValue(std::string_view text, const char* key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos)
            return {};
        std::string_view name = text.substr(at, equals - at);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Traced on "A=1;Driver={x y};B=2" for "Driver": the first pass reads A with value 1 and
        // moves to position 4, the second collects "x y" between the braces and returns it.
        std::string value;
        std::size_t end = equals + 1;
        while (end < text.size() && text[end] == ' ') ++end;
        if (end < text.size() && text[end] == '{') {
            // "}}" inside braces stands for one "}".
            for (++end; end < text.size(); ++end) {
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        value += '}';
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += text[end];
            }
            // What stands between the closing brace and the next ";" is skipped; a ";" inside the
            // braces was already taken as part of the value.
            end = text.find(';', end);
        } else {
            const std::size_t start = end;
            end = text.find(';', end);
            value = std::string(text.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start));
        }
        // The lengths must agree first, since strncasecmp compares only name.size() characters and
        // "D" would otherwise match "Driver".
        if (name.size() == std::strlen(key) && strncasecmp(name.data(), key, name.size()) == 0)
            return value;
        if (end == std::string_view::npos)
            return {};
        at = end + 1;
    }
    return {};
}

}  // namespace

std::string driverText(const ConnectionSpec& spec) {
    switch (spec.kind) {
        case DriverKind::PostgreSQL:
            return "PostgreSQL (libpq)";
        case DriverKind::Odbc: {
            // A named driver wins over a DSN; an empty value counts as absent and falls through to
            // the next choice.
            if (std::string driver = odbcValue(spec.odbcConnectionString, "Driver");
                !driver.empty())
                return "ODBC: " + driver;
            if (std::string dsn = odbcValue(spec.odbcConnectionString, "DSN"); !dsn.empty())
                return "ODBC: DSN " + dsn;
            return "ODBC";
        }
        default:
            return "SQLite";
    }
}

}  // namespace db
