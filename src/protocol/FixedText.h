#pragma once
// A string literal as a template argument: the log texts of the command list,
// the names of messages that share one definition.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace protocol {

namespace wire {

template <std::size_t N>
struct FixedText {
    char text[N];
    constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

}  // namespace wire

}  // namespace protocol
