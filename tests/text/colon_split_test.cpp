/*
 * Checks BeforeColon and AfterColon on a table of lines. Both split at the first colon that starts
 * a character, trim spaces (full-width ones too) but keep tabs, and give empty text for a line
 * without a colon.
 */
#include "text/colon_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace tavrinel::text {
namespace {

// One line and the two texts expected on either side of its split.
struct ColonCase {
    std::string name;
    Text line;
    Text before;
    Text after;
};

void PrintTo(const ColonCase& c, std::ostream* os) { *os << c.name; }

class ColonTable : public testing::TestWithParam<ColonCase> {};

TEST_P(ColonTable, SplitsAtTheFirstColonAndTrims) {
    const ColonCase& c = GetParam();
    EXPECT_EQ(BeforeColon(c.line), c.before);
    EXPECT_EQ(AfterColon(c.line), c.after);
}

// OnlyTheFirstColonSplits and LocationHeader show that later colons stay in the value. NoColon
// shows that both sides come back empty, rather than the whole line becoming the part before.
INSTANTIATE_TEST_SUITE_P(Cases, ColonTable,
                         testing::ValuesIn(std::vector<ColonCase>{
                             {"Header", "Accept: */*", "Accept", "*/*"},
                             {"OnlyTheFirstColonSplits", "a:b:c", "a", "b:c"},
                             {"NothingAfter", "Name:", "Name", ""},
                             {"NothingBefore", ":value", "", "value"},
                             {"OnlyAColon", ":", "", ""},
                             {"NoColon", "no colon", "", ""},
                             {"Empty", "", "", ""},
                             {"FullWidthSpacesTrimmed", " k\xA1\xA1: \xA1\xA1v ", "k", "v"},
                             {"TabsKept", "\tk:\tv", "\tk", "\tv"},
                             {"LocationHeader", "Location: http://a.example/x?y=1:2", "Location",
                              "http://a.example/x?y=1:2"},
                             // 3A after B0 is the second byte of a character, not a colon.
                             {"ColonByteInsideAPair", "\xB0:a:b", "\xB0:a", "b"},
                         }),
                         test_support::CaseName());

}  // namespace
}  // namespace tavrinel::text
