#pragma once
// Statement texts composed at compile time from literal parts and the codes
// of an enum, so that a state a statement names is the enum's own value and
// the text is still one constant, logged as it always was:
//
//   kSql<"SELECT ... WHERE State IN (", kCodes<kShipped, kThirdParty>, ")">.text
//
// gives "SELECT ... WHERE State IN (2, 30)".

#include <cstddef>

namespace core {

// A text of a fixed length, usable as a template argument.
template <std::size_t N>
struct SqlPart {
    char text[N]{};  // with its terminating zero

    constexpr SqlPart() = default;
    // Implicit, so that a literal stands as a part.
    constexpr SqlPart(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
    }
    static constexpr std::size_t kLength = N - 1;  // without the zero
};

namespace detail {

template <SqlPart... Parts>
constexpr auto Join() {
    SqlPart<(Parts.kLength + ... + 1)> joined;
    std::size_t at = 0;
    const auto append = [&](const auto& part) {
        for (std::size_t i = 0; i < part.kLength; ++i) joined.text[at++] = part.text[i];
    };
    (append(Parts), ...);
    return joined;
}

constexpr std::size_t DecimalLength(long long code) {
    std::size_t length = code < 0 ? 2 : 1;
    for (unsigned long long v = code < 0 ? 0ULL - static_cast<unsigned long long>(code)
                                         : static_cast<unsigned long long>(code);
         v >= 10; v /= 10)
        ++length;
    return length;
}

template <long long Code>
constexpr auto Decimal() {
    SqlPart<DecimalLength(Code) + 1> decimal;
    unsigned long long v = Code < 0 ? 0ULL - static_cast<unsigned long long>(Code)
                                    : static_cast<unsigned long long>(Code);
    std::size_t at = DecimalLength(Code);
    do {
        decimal.text[--at] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (Code < 0)
        decimal.text[0] = '-';
    return decimal;
}

template <long long First, long long... Rest>
constexpr auto DecimalList() {
    if constexpr (sizeof...(Rest) == 0)
        return Decimal<First>();
    else
        return Join<Decimal<First>(), SqlPart(", "), DecimalList<Rest...>()>();
}

}  // namespace detail

// The parts one after the other; .text is the statement's text.
template <SqlPart... Parts>
inline constexpr auto kSql = detail::Join<Parts...>();

// A code in decimal, as SQL writes a number.
template <long long Code>
inline constexpr auto kCode = detail::Decimal<Code>();

// Codes in decimal separated by ", ", the list of an IN (...).
template <long long... Codes>
inline constexpr auto kCodes = detail::DecimalList<Codes...>();

}  // namespace core
