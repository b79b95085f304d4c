#pragma once
// UTF-8 text of the server. A std::string with the handful of operations the
// server code calls; lengths that users see are counted in code points.

#include <cstdarg>
#include <string>
#include <string_view>

namespace mox {

class String_T : public std::string {
public:
    using std::string::string;
    String_T() = default;
    String_T(const std::string& s) : std::string(s) {}
    String_T(std::string&& s) : std::string(std::move(s)) {}
    String_T(std::string_view s) : std::string(s) {}

    // printf-style; replaces the content.
    String_T& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    String_T& vformat(const char* fmt, va_list args);
    static String_T printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // 0 when equal, negative / positive like strcmp.
    int compare(std::string_view other) const { return std::string_view(*this).compare(other); }
    // Removes white space at both ends, in place.
    String_T& trim();
    // text without its leading and trailing blanks, the rule trim() applies.
    static std::string_view trimmed(std::string_view text);
    // Byte offset of ch at or after start; negative when absent. Named apart
    // from std::string::find, which stays usable and answers npos instead.
    int offsetOf(char ch, int start = 0) const;
    // count bytes from start (count < 0: to the end); out-of-range parts are cut.
    String_T getSubString(int start, int count = -1) const;
    // Length in Unicode code points (UTF-8 continuation bytes are not counted).
    std::size_t codePointLength() const { return codePointLength(*this); }
    static std::size_t codePointLength(std::string_view text);
    // The first maxCodePoints code points of text.
    static String_T cutCodePoints(std::string_view text, std::size_t maxCodePoints);
};

// Decimal integer parse used for settings and for numbers read from the
// database: optional blanks, an optional sign, then the leading digits; text
// without leading digits yields 0. Saturates instead of overflowing.
long long parseDecimal(std::string_view text);
int parseInt(std::string_view text);

}  // namespace mox
