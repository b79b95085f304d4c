#pragma once
// Escaping text for XML and HTML: the characters that would start markup
// become character references, and the quotes as far as the place needs.

#include <string>
#include <string_view>

namespace mox {

enum class MarkupQuotes {
    Kept,             // element text: quotes stay as they are
    Double,           // a value in double quotes
    DoubleAndSingle,  // anywhere in an HTML page
};

// &, < and > always; " and ' as quotes says.
std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes);

}  // namespace mox
