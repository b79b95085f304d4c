#pragma once
// UTF-8 <-> UTF-16 for the two places that meet UTF-16: data-link files
// written on Windows and wide texts of ODBC drivers. Malformed input never
// fails: what cannot be converted becomes U+FFFD.

#include <string>
#include <string_view>

namespace mox {

std::string utf16ToUtf8(std::u16string_view text);
// Bytes of UTF-16LE (an odd last byte is ignored).
std::string utf16leBytesToUtf8(std::string_view bytes);
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace mox
