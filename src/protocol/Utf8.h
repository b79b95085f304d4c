#pragma once
// Strict UTF-8 check for the texts a client sends: shortest forms only, no
// surrogates, nothing above U+10FFFF. Texts that fail it never reach a
// statement or a log line.

#include <string_view>

namespace wire {

bool IsValidUtf8(std::string_view text);

}  // namespace wire
