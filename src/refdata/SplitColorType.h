#pragma once
// The variant text of a Taobao order line, e.g. "颜色分类：红色+蓝色", names
// up to three components after the full-width colon, separated by "+".

#include <array>
#include <cstddef>
#include <string_view>

#include "mox/String.h"

namespace refdata {

// Longest component kept, in code points; the rest of a longer one is cut.
inline constexpr std::size_t kColorTypePartMax = 63;

// Characters count only after the first "：" (U+FF1A); every "+" (before the
// colon too) moves on to the next part; parts after the third are dropped.
// A text without "：" gives three empty parts.
std::array<mox::String_T, 3> SplitColorType(std::string_view colorType);

}  // namespace refdata
