#include "refdata/SplitColorType.h"

namespace refdata {

namespace {

constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";  // "："

// Length of the UTF-8 sequence that starts with lead; a stray continuation
// byte counts as one character so that bad input still advances.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

std::array<mox::String_T, 3> SplitColorType(std::string_view colorType) {
    std::array<mox::String_T, 3> parts;
    std::array<std::size_t, 3> lengths{};
    std::size_t part = 0;
    bool collecting = false;
    for (std::size_t i = 0; i < colorType.size();) {
        std::size_t n = SequenceLength(static_cast<unsigned char>(colorType[i]));
        if (n > colorType.size() - i)
            n = colorType.size() - i;
        std::string_view ch = colorType.substr(i, n);
        i += n;
        if (ch == kFullWidthColon) {
            collecting = true;
        } else if (ch == "+") {
            ++part;
        } else if (collecting && part < parts.size() && lengths[part] < kColorTypePartMax) {
            parts[part] += ch;
            ++lengths[part];
        }
    }
    return parts;
}

}  // namespace refdata
