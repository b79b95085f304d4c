#pragma once
// Strict UTF-8 check for the texts a client sends: shortest forms only, no
// surrogates, nothing above U+10FFFF. Texts that fail it never reach a
// statement or a log line.

#include <string_view>

namespace protocol {

namespace wire {

bool IsValidUtf8(std::string_view text);

// What a request text must be: valid UTF-8 without a zero byte. A database
// client that takes C strings (libpq) would cut the text at the zero, so two
// different texts could be stored as one.
bool IsValidRequestText(std::string_view text);

}  // namespace wire

}  // namespace protocol
