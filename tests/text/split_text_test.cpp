/*
 * Table-driven test of SplitText, comparing its list of pieces with each row's expected list. The
 * rows fix the edge rules. An empty text gives no pieces, an empty delimiter gives the whole text,
 * and a trailing empty piece is dropped while leading and inner ones stay. Matching is
 * case-sensitive and non-overlapping, and it counts only at character starts.
 */
#include "text/split_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace tavrinel::text {
namespace {

struct SplitCase {
    std::string name;
    Text text;
    Text delimiter;
    TextList expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, GivesThePiecesBetweenDelimiters) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected);
}

// Trace of "Lines": "a", then an empty piece between the two CR LF pairs, then "b". The empty
// piece after the last CR LF is dropped. In "OnlyDelimiters", ",," gives two empty pieces and
// drops the third. In "AsciiSecondByteIsNoDelimiter", the first "|" is B0's second byte, so the
// text is split only at the second "|".
INSTANTIATE_TEST_SUITE_P(Cases, SplitTable,
                         testing::ValuesIn(std::vector<SplitCase>{
                             {"Lines", "a\r\n\r\nb\r\n", "\r\n", {"a", "", "b"}},
                             {"LeadingDelimiter", "\r\nb", "\r\n", {"", "b"}},
                             {"NoDelimiterInText", "abc", ",", {"abc"}},
                             {"EmptyText", "", ",", {}},
                             {"EmptyDelimiterGivesTheWholeText", "a,b", "", {"a,b"}},
                             {"OnlyADelimiter", ",", ",", {""}},
                             {"OnlyDelimiters", ",,", ",", {"", ""}},
                             {"EmptyLastPieceDropped", "a,b,", ",", {"a", "b"}},
                             {"CaseMatters", "aXbxc", "x", {"aXb", "c"}},
                             {"NonOverlapping", "aaa", "aa", {"", "a"}},
                             {"NotFromASecondByte",
                              "\xD6\xD0"
                              "A",
                              "\xD0"
                              "A",
                              {"\xD6\xD0"
                               "A"}},
                             {"AsciiSecondByteIsNoDelimiter", "\xB0|a|b", "|", {"\xB0|a", "b"}},
                             {"ChineseDelimiter",
                              "a\xA3\xAC"
                              "b",
                              "\xA3\xAC",
                              {"a", "b"}},
                             {"Tabs", "t\tu\td", "\t", {"t", "u", "d"}},
                         }),
                         test_support::CaseName());

}  // namespace
}  // namespace tavrinel::text
