// The text primitives and the marker extraction on arbitrary texts and markers, each compared
// with the plain step-by-step versions the tests use (on inputs small enough for their speed).
// Parts: text, needle or left marker, right marker or replacement, prefix, suffix; the first
// byte picks case options, the marker flags and start positions.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "reference_text.h"
#include "text/between_markers.h"
#include "text/colon_split.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/spaces.h"
#include "text/split_text.h"
#include "text/text_slices.h"

namespace {

using namespace tavrinel;
using text::Position;

// The step-by-step versions are quadratic or worse; above this they are left out.
constexpr std::size_t kCompareUpTo = 2048;

Position StartFrom(std::uint8_t flags, std::string_view text) {
    return static_cast<Position>(flags >> 4) * static_cast<Position>(text.size() + 1) / 15;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const std::string_view text = input.part(0);
    const std::string_view needle = input.part(1);
    const std::string_view other = input.part(2);
    const bool ignoreCase = input.flag(0);
    const bool compare = text.size() <= kCompareUpTo;

    // Searches from several start positions, through one searcher and one call each.
    text::TextSearcher searcher(text, needle, ignoreCase);
    const Position step = static_cast<Position>(text.size() / 7) + 1;
    for (Position start = StartFrom(input.flags(), text) - 1;
         start <= static_cast<Position>(text.size()) + 1; start += step) {
        const Position found = searcher.find(start);
        fuzz::Require(found == text::FindText(text, needle, start, ignoreCase),
                      "TextSearcher answers as FindText");
        if (compare) {
            fuzz::Require(found == text::reference::Find(text, needle, start, ignoreCase),
                          "FindText");
        }
    }

    const text::Text replaced = text::ReplaceText(text, needle, other, ignoreCase);
    const text::TextList pieces = text::SplitText(text, needle);
    const text::Text trimmed = text::TrimSpaces(text);
    const text::Text removed = text::RemoveSpaces(text);
    if (compare) {
        fuzz::Require(replaced == text::reference::Replace(text, needle, other, ignoreCase),
                      "ReplaceText");
        fuzz::Require(pieces == text::reference::Split(text, needle), "SplitText");
        fuzz::Require(trimmed == text::reference::Trim(text), "TrimSpaces");
        fuzz::Require(removed == text::reference::RemoveBlanks(text), "RemoveSpaces");
    }

    const auto n = static_cast<Position>(needle.size()) - 3;
    const Position at = StartFrom(input.flags(), text);
    fuzz::Require(text::TextLeft(text, n).size() <= text.size(), "TextLeft");
    fuzz::Require(text::TextRight(text, n).size() <= text.size(), "TextRight");
    fuzz::Require(text::TextMid(text, at, n).size() <= text.size(), "TextMid");
    (void)text::BeforeColon(text);
    (void)text::AfterColon(text);

    const text::Text between =
        text::BetweenMarkers(text, needle, other, StartFrom(input.flags(), text), ignoreCase);
    fuzz::Require(between.size() <= text.size(), "BetweenMarkers");

    text::reference::AllBetweenOptions options;
    options.caseSensitive = input.flag(1);
    options.maxLength = input.flag(2) ? other.size() : 0;
    options.prefix = input.part(3);
    options.suffix = input.part(4);
    options.keepLeftMarker = input.flag(3);
    options.keepRightMarker = input.flag(2) && input.flag(0);
    options.startPosition = StartFrom(input.flags(), text);
    text::TextList items;
    const std::size_t count = text::AllBetweenMarkers(
        text, needle, other, items, options.caseSensitive, options.maxLength, options.prefix,
        options.suffix, options.keepLeftMarker, options.keepRightMarker, options.startPosition);
    fuzz::Require(count == items.size(), "AllBetweenMarkers count");
    if (compare) {
        fuzz::Require(items == text::reference::AllBetween(text, needle, other, options),
                      "AllBetweenMarkers");
    }
    return 0;
}
