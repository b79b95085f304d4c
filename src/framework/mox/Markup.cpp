/*
 * Escapes in a single pass over the input, so the ampersands of the references it emits are not
 * escaped again, and the bytes of multi-byte UTF-8 characters pass unchanged.
 */
#include "mox/Markup.h"

namespace mox {

std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += quotes == MarkupQuotes::Kept ? "\"" : "&quot;";
                break;
            case '\'':
                // Numeric, because HTML 4 defines no named reference for the apostrophe.
                out += quotes == MarkupQuotes::DoubleAndSingle ? "&#39;" : "'";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace mox
