#include "mox/String.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace mox {

String_T& String_T::vformat(const char* fmt, va_list args) {
    va_list copy;
    // Each vsnprintf uses up its argument list, so the first try runs on a copy and args stays
    // fresh for the second.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) {
        clear();
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        // n leaves out the terminating zero: 511 bytes still fit in small, 512 take the path below
        // with a 513-byte buffer. The content is replaced only after formatting, so an argument
        // may point into this very string.
        assign(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        assign(big.data(), static_cast<std::size_t>(n));
    }
    return *this;
}

String_T& String_T::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
}

String_T String_T::printf(const char* fmt, ...) {
    String_T s;
    va_list args;
    va_start(args, fmt);
    s.vformat(fmt, args);
    va_end(args);
    return s;
}

static bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view String_T::trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && isBlank(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

String_T& String_T::trim() {
    std::string_view kept = trimmed(*this);
    const std::size_t start = static_cast<std::size_t>(kept.data() - data());
    // The tail goes first because start counts from the old beginning: for "  ab " start is 2,
    // erase(4) leaves "  ab" and erase(0, 2) leaves "ab".
    erase(start + kept.size());
    erase(0, start);
    return *this;
}

int String_T::offsetOf(char ch, int start) const {
    if (start < 0)
        start = 0;
    auto pos = std::string::find(ch, static_cast<std::size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

String_T String_T::getSubString(int start, int count) const {
    if (start < 0)
        start = 0;
    if (static_cast<std::size_t>(start) >= size())
        return {};
    return String_T(substr(static_cast<std::size_t>(start),
                           count < 0 ? npos : static_cast<std::size_t>(count)));
}

std::size_t String_T::codePointLength(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

String_T String_T::cutCodePoints(std::string_view text, std::size_t maxCodePoints) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cutting at the lead byte of the first surplus code point keeps the last kept one
            // whole: "aéb" cut to 2 stops at byte 3, after both bytes of é.
            if (seen == maxCodePoints)
                return String_T(text.substr(0, i));
            ++seen;
        }
    }
    return String_T(text);
}

long long parseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits and an 8 saturates; after a minus sign that yields LLONG_MIN, which
        // is the exact value there.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int parseInt(std::string_view text) {
    long long v = parseDecimal(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace mox
