/*
 * Builds an escaped copy of text byte by byte: the five markup characters become references, and
 * every other byte, including those of UTF-8 sequences, is copied unchanged.
 */
#include "sim/html_escape.h"

namespace tavrinel::sim {

std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    // The input size is only a lower bound, since each escape makes the output longer.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped.push_back(c);
        }
    }
    return escaped;
}

}  // namespace tavrinel::sim
