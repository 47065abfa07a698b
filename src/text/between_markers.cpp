#include "text/between_markers.h"

#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/spaces.h"
#include "text/text_slices.h"

namespace tavrinel::text {
namespace {

// "#引号" in the system's text: "#" followed by the GB18030 bytes of 引号.
constexpr std::string_view kQuoteToken = "#\xD2\xFD\xBA\xC5";

Text ExpandQuoteToken(std::string_view marker) { return ReplaceText(marker, kQuoteToken, "\""); }

// Whether reading the marker by characters (a lead byte takes the next byte with it) ends on
// its last byte rather than inside a character it begins.
bool EndsOnCharacter(std::string_view marker) {
    std::size_t i = 0;
    while (i < marker.size()) {
        i += IsLeadByte(static_cast<unsigned char>(marker[i])) ? 2 : 1;
    }
    return i == marker.size();
}

}  // namespace

Text BetweenMarkers(std::string_view text, std::string_view leftMarker,
                    std::string_view rightMarker, Position startPosition, bool ignoreCase) {
    const Text left = ExpandQuoteToken(leftMarker);
    const Text right = ExpandQuoteToken(rightMarker);
    Position from = FindText(text, left, startPosition, ignoreCase);
    if (from == kNotFound) {
        return {};
    }
    from += static_cast<Position>(left.size());
    const Position to = FindText(text, right, from, ignoreCase);
    if (to == kNotFound) {
        return {};
    }
    return TextMid(text, from, to - from);
}

std::size_t AllBetweenMarkers(std::string_view text, std::string_view leftMarker,
                              std::string_view rightMarker, TextList& list, bool caseSensitive,
                              std::size_t maxLength, std::string_view prefix,
                              std::string_view suffix, bool keepLeftMarker, bool keepRightMarker,
                              Position startPosition) {
    list.clear();
    const bool ignoreCase = !caseSensitive;
    const auto leftLength = static_cast<Position>(leftMarker.size());
    // Built once for the whole scan, so the scan stays linear in the text's length.
    TextSearcher leftSearcher(text, leftMarker, ignoreCase);
    TextSearcher rightSearcher(text, rightMarker, ignoreCase);
    // After an item made of blanks only, the right marker that closed it. A left marker found
    // inside that span, ending on one of its characters, opens a span of blanks only closed by
    // the same right marker: known without trimming it again (which made blank-only left
    // markers quadratic).
    Position blankSpanEnd = kNotFound;
    const bool leftEndsOnCharacter = EndsOnCharacter(leftMarker);
    Position position = startPosition;
    while (true) {
        const Position left = leftSearcher.find(position);
        if (left == kNotFound) {
            break;
        }
        const Position itemStart = left + leftLength;
        const Position right = rightSearcher.find(itemStart);
        if (right == kNotFound) {
            break;
        }
        if (blankSpanEnd != kNotFound && leftEndsOnCharacter && right == blankSpanEnd &&
            itemStart <= blankSpanEnd) {
            position = itemStart;
            continue;
        }
        const std::string_view span = text.substr(static_cast<std::size_t>(itemStart - 1),
                                                  static_cast<std::size_t>(right - itemStart));
        Text item = TrimSpaces(span);
        if (!prefix.empty() || !suffix.empty()) {
            item = Text(prefix) + item + Text(suffix);
        }
        if (item.empty()) {
            // Only blanks between the markers: resume right after this left marker.
            blankSpanEnd = right;
            position = itemStart;
            continue;
        }
        blankSpanEnd = kNotFound;
        if (keepLeftMarker) {
            item.insert(0, leftMarker);
        }
        if (keepRightMarker) {
            item.append(rightMarker);
        }
        if (maxLength == 0 || item.size() < maxLength) {
            list.push_back(std::move(item));
        }
        // The right marker's bytes may begin the next left marker.
        position = right;
    }
    return list.size();
}

}  // namespace tavrinel::text
