/*
 * Replaces each occurrence of needle found by a TextSearcher, scanning left to right. The
 * searcher's positions are 1-based. The untouched stretches between matches and the replacements
 * are appended to a fresh result.
 */
#include "text/replace_text.h"

#include "text/find_text.h"

namespace tavrinel::text {

Text ReplaceText(std::string_view text, std::string_view needle, std::string_view replacement,
                 bool ignoreCase) {
    if (text.empty() || needle.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    TextSearcher searcher(text, needle, ignoreCase);
    std::size_t copied = 0;  // offset of the first byte not yet copied; always a character start
    while (true) {
        // find takes and returns a 1-based position. So copied + 1 searches from the first byte
        // not yet copied, and found - 1 turns the match back into an offset.
        const Position found = searcher.find(static_cast<Position>(copied) + 1);
        if (found == kNotFound) {
            break;
        }
        const auto match = static_cast<std::size_t>(found - 1);
        result.append(text.substr(copied, match - copied));
        result.append(replacement);
        // The searcher only ever reads text, never result, so replacement text is never searched
        // again.
        copied = match + needle.size();
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace tavrinel::text
