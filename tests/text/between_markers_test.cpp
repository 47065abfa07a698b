/*
 * Checks BetweenMarkers and AllBetweenMarkers against tables of cases, each holding a text, two
 * markers, options and the expected result. BetweenMarkers gives the first text between a left and
 * a right marker, and the quote token inside a marker matches a double quote in the text.
 * AllBetweenMarkers fills a list with every trimmed item, skips blank ones, returns how many it
 * stored, and treats the token as plain bytes. Both begin a match only on a character start, so a
 * marker is never found from the second byte of a two-byte character, and both give nothing for an
 * empty marker.
 */
#include "text/between_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "text/charset_converter.h"

namespace tavrinel::text {
namespace {

// "#引号" in the system's text: "#" followed by the bytes of 引号.
const Text kQuoteToken = "#\xD2\xFD\xBA\xC5";

// Pins the token's bytes to the converter's output, so every case below that builds a marker from
// kQuoteToken uses the same bytes the system text would.
TEST(QuoteToken, IsTheSystemFormOfTheChineseLiteral) {
    EXPECT_EQ(Utf8ToSystem("#引号"), kQuoteToken);
}

// One BetweenMarkers call. By default the search starts at the first byte and keeps case.
struct BetweenCase {
    std::string name;
    Text text;
    Text left;
    Text right;
    Text expected;
    // Zero or a negative value such as -3 searches from the first byte. A value past the end, such
    // as 4 for "[a]", finds nothing.
    Position startPosition = 0;
    // Exact matching is the default here, the reverse of AllBetweenCase, where ignoring case is
    // the default.
    bool ignoreCase = false;
};

// Lets GoogleTest print a failing case by its name rather than by its bytes.
void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class BetweenTable : public testing::TestWithParam<BetweenCase> {};

TEST_P(BetweenTable, GivesTheFirstTextBetweenTheMarkers) {
    const BetweenCase& c = GetParam();
    // Passes every field straight through, so the table alone decides each call.
    EXPECT_EQ(BetweenMarkers(c.text, c.left, c.right, c.startPosition, c.ignoreCase), c.expected);
}

// RightSearchedOnlyAfterLeft: the right marker "x]" shares its x with the left marker "[x", and
// the right marker is searched only behind the left one, so nothing is found.
// RightDirectlyBehindLeft: the first "]" ends an empty result, and the later "]" is never used.
INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenTable,
    testing::ValuesIn(std::vector<BetweenCase>{
        {.name = "First",
         .text = "x<b>one</b><b>two</b>",
         .left = "<b>",
         .right = "</b>",
         .expected = "one"},
        {.name = "FromStartPosition",
         .text = "x<b>one</b><b>two</b>",
         .left = "<b>",
         .right = "</b>",
         .expected = "two",
         .startPosition = 8},
        {.name = "NegativeStartMeansFirstByte",
         .text = "[a]",
         .left = "[",
         .right = "]",
         .expected = "a",
         .startPosition = -3},
        {.name = "StartPastTheEnd",
         .text = "[a]",
         .left = "[",
         .right = "]",
         .expected = "",
         .startPosition = 4},
        {.name = "LeftMissing", .text = "a]", .left = "[", .right = "]", .expected = ""},
        {.name = "RightMissingAfterLeft", .text = "[a", .left = "[", .right = "]", .expected = ""},
        {.name = "RightOnlyBeforeLeft", .text = "]a[", .left = "[", .right = "]", .expected = ""},
        {.name = "RightSearchedOnlyAfterLeft",
         .text = "[x]",
         .left = "[x",
         .right = "x]",
         .expected = ""},
        {.name = "BlanksKept", .text = "[ a ]", .left = "[", .right = "]", .expected = " a "},
        {.name = "RightDirectlyBehindLeft",
         .text = "[]x]",
         .left = "[",
         .right = "]",
         .expected = ""},
        {.name = "ExactByDefault",
         .text = "<B>x</B>",
         .left = "<b>",
         .right = "</b>",
         .expected = ""},
        {.name = "IgnoringCase",
         .text = "<B>x</B>",
         .left = "<b>",
         .right = "</b>",
         .expected = "x",
         .startPosition = 0,
         .ignoreCase = true},
        {.name = "QuoteTokenInBothMarkers",
         .text = "a=\"v\"",
         .left = "=" + kQuoteToken,
         .right = kQuoteToken,
         .expected = "v"},
        {.name = "QuoteTokenTwice",
         .text = "x=\"\"y\"\"",
         .left = "x=" + kQuoteToken + kQuoteToken,
         .right = kQuoteToken,
         .expected = "y"},
        {.name = "QuoteTokenInTextIsPlainText",
         .text = "[" + kQuoteToken + "]",
         .left = "[",
         .right = kQuoteToken,
         .expected = ""},
        {.name = "LeftMarkerNotFromASecondByte",
         .text = "\xD6\xD0"
                 "A]",
         .left = "\xD0"
                 "A",
         .right = "]",
         .expected = ""},
        {.name = "ChineseMarkers",
         .text = "\xB0\xD9\xB6\xC8"
                 "42\xB8\xF6",
         .left = "\xB0\xD9\xB6\xC8",
         .right = "\xB8\xF6",
         .expected = "42"},
        {.name = "EmptyLeftMarker", .text = "[a]", .left = "", .right = "]", .expected = ""},
        {.name = "EmptyRightMarker", .text = "[a]", .left = "[", .right = "", .expected = ""},
    }),
    test_support::CaseName());

// One AllBetweenMarkers call. By default it ignores case, sets no length limit, adds nothing
// around an item, keeps neither marker and scans from the first byte.
struct AllBetweenCase {
    std::string name;
    Text text;
    Text left;
    Text right;
    TextList expected;
    bool caseSensitive = false;
    // Zero means no limit. Otherwise an item is stored only if its stored form, with any kept
    // markers, prefix and suffix, is shorter than this: with 3, "ab" stays and "abc" goes; with 4,
    // "<a>" stays and "<ab>" goes.
    std::size_t maxLength = 0;
    Text prefix{};
    Text suffix{};
    // A kept marker is stored as the argument spells it, not as the text does, so "<B>x</B>"
    // searched with "<b>" and "</b>" gives "<b>x</b>".
    bool keepLeftMarker = false;
    bool keepRightMarker = false;
    Position startPosition = 0;
};

// Prints the case by its name, as for BetweenCase.
void PrintTo(const AllBetweenCase& c, std::ostream* os) { *os << c.name; }

class AllBetweenTable : public testing::TestWithParam<AllBetweenCase> {};

// The list starts with a stale item, so every case also checks that it is emptied first.
TEST_P(AllBetweenTable, FillsTheListWithEveryItem) {
    const AllBetweenCase& c = GetParam();
    TextList list = {"stale"};
    // The returned count must equal the list's size, so it counts only stored items, not skipped
    // blank or over-long ones.
    const std::size_t count =
        AllBetweenMarkers(c.text, c.left, c.right, list, c.caseSensitive, c.maxLength, c.prefix,
                          c.suffix, c.keepLeftMarker, c.keepRightMarker, c.startPosition);
    EXPECT_EQ(list, c.expected);
    EXPECT_EQ(count, list.size());
}

// QuoteTokenIsPlainText finds nothing in a="v", while QuoteTokenFoundLiterally finds the item once
// the token's own bytes stand in the text. ResultEntries shows the whole-list use: the left marker
// also matches TITLE, and each item runs up to the next right marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllBetweenTable,
    testing::ValuesIn(std::vector<AllBetweenCase>{
        {.name = "EmptyPairSkippedAndItemsTrimmed",
         .text = "[a][ b ][][c]",
         .left = "[",
         .right = "]",
         .expected = {"a", "b", "c"}},
        // Each right marker is searched again as the next left marker.
        {.name = "RightMarkerBeginsTheNextItem",
         .text = "|a|b|c|",
         .left = "|",
         .right = "|",
         .expected = {"a", "b", "c"}},
        {.name = "EmptyItemThenOne", .text = "||x|", .left = "|", .right = "|", .expected = {"x"}},
        // After the blank item the scan resumes behind its left marker, where " y" overlaps
        // the old right marker and starts the item " z ".
        {.name = "ResumesAfterTheLeftMarkerOfABlankItem",
         .text = " y  y z y",
         .left = " y",
         .right = "y",
         .expected = {"z"}},
        {.name = "FullWidthBlankItemSkipped",
         .text = "[\xA1\xA1][\xA1\xA1x ]",
         .left = "[",
         .right = "]",
         .expected = {"x"}},
        {.name = "NothingFound", .text = "abc", .left = "[", .right = "]", .expected = {}},
        {.name = "RightMarkerMissing", .text = "[a", .left = "[", .right = "]", .expected = {}},
        {.name = "StopsAtTheFirstMissingRightMarker",
         .text = "[a][b",
         .left = "[",
         .right = "]",
         .expected = {"a"}},
        {.name = "IgnoresCaseByDefault",
         .text = "<B>x</B><b>y</b>",
         .left = "<b>",
         .right = "</b>",
         .expected = {"x", "y"}},
        {.name = "CaseSensitive",
         .text = "<B>x</B><b>y</b>",
         .left = "<b>",
         .right = "</b>",
         .expected = {"y"},
         .caseSensitive = true},
        {.name = "QuoteTokenIsPlainText",
         .text = "a=\"v\"",
         .left = "=" + kQuoteToken,
         .right = kQuoteToken,
         .expected = {}},
        {.name = "QuoteTokenFoundLiterally",
         .text = "=" + kQuoteToken + "v" + kQuoteToken,
         .left = "=" + kQuoteToken,
         .right = kQuoteToken,
         .expected = {"v"}},
        {.name = "MaxLengthDropsLongItems",
         .text = "[ab][abc][a]",
         .left = "[",
         .right = "]",
         .expected = {"ab", "a"},
         .maxLength = 3},
        {.name = "MaxLengthCountsKeptMarkers",
         .text = "[a][ab]",
         .left = "[",
         .right = "]",
         .expected = {"[a"},
         .maxLength = 3,
         .keepLeftMarker = true},
        {.name = "MaxLengthCountsPrefixAndSuffix",
         .text = "[a][ab]",
         .left = "[",
         .right = "]",
         .expected = {"<a>"},
         .maxLength = 4,
         .prefix = "<",
         .suffix = ">"},
        // A prefix makes even a blank item worth storing.
        {.name = "PrefixAndSuffix",
         .text = "[ a ][ ]",
         .left = "[",
         .right = "]",
         .expected = {"<a>", "<>"},
         .prefix = "<",
         .suffix = ">"},
        {.name = "KeepBothMarkers",
         .text = "x[a]y",
         .left = "[",
         .right = "]",
         .expected = {"[a]"},
         .keepLeftMarker = true,
         .keepRightMarker = true},
        {.name = "KeptMarkersAreThoseGiven",
         .text = "<B>x</B>",
         .left = "<b>",
         .right = "</b>",
         .expected = {"<b>x</b>"},
         .keepLeftMarker = true,
         .keepRightMarker = true},
        {.name = "KeepRightMarkerOnly",
         .text = "[a]",
         .left = "[",
         .right = "]",
         .expected = {"a]"},
         .keepRightMarker = true},
        {.name = "StartPosition",
         .text = "[a][b]",
         .left = "[",
         .right = "]",
         .expected = {"b"},
         .startPosition = 2},
        {.name = "StartPastTheEnd",
         .text = "[a]",
         .left = "[",
         .right = "]",
         .expected = {},
         .startPosition = 9},
        {.name = "ResultEntries",
         .text = "<div>{\"title\":\"\xD6\xD0\",\"url\":\"u1\"}'></div>{\"TITLE\":\"b\"}'>",
         .left = "{\"title\":",
         .right = "}'>",
         .expected = {"\"\xD6\xD0\",\"url\":\"u1\"", "\"b\""}},
        {.name = "NotFromASecondByte",
         .text = "\xD6\xD0"
                 "A[x]",
         .left = "\xD0"
                 "A",
         .right = "]",
         .expected = {}},
        {.name = "EmptyLeftMarkerEnds", .text = "[a]", .left = "", .right = "]", .expected = {}},
        {.name = "EmptyRightMarkerEnds", .text = "[a]", .left = "[", .right = "", .expected = {}},
    }),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::text
