/*
 * Checks ParseDelayRange against a table of texts, each paired with the DelayRange it must yield
 * or std::nullopt when the text must be refused. Accepted cases cover a fixed value, a low-high
 * range, decimals, zero, equal ends and the largest value of 86400. Refused cases cover reversed,
 * negative, open or doubled ranges, blanks, exponents, infinity, bare points and units.
 */
#include "run/delay_range.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace tavrinel::run {
namespace {

struct DelayCase {
    const char* name;
    const char* text;
    std::optional<DelayRange> expected;

    // Lets gtest print a failing parameter by its case name, such as "Reversed", instead of
    // dumping the struct's fields.
    friend void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }
};

class DelayRangeTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayRangeTest, Parses) {
    EXPECT_EQ(ParseDelayRange(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DelayRangeTest,
    ::testing::Values(
        DelayCase{"Fixed", "3", DelayRange{3, 3}}, DelayCase{"Range", "2-5", DelayRange{2, 5}},
        DelayCase{"Decimals", "0.5-2", DelayRange{0.5, 2}},
        DelayCase{"Zero", "0", DelayRange{0, 0}},
        DelayCase{"EqualEnds", "1.5-1.5", DelayRange{1.5, 1.5}},
        DelayCase{"ADay", "86400", DelayRange{86400, 86400}},
        DelayCase{"MoreThanADay", "86401", std::nullopt},
        DelayCase{"Reversed", "2-1", std::nullopt}, DelayCase{"Negative", "-1", std::nullopt},
        DelayCase{"OpenEnd", "1-", std::nullopt}, DelayCase{"TwoDashes", "1-2-3", std::nullopt},
        DelayCase{"Blank", " 1", std::nullopt}, DelayCase{"Empty", "", std::nullopt},
        DelayCase{"Exponent", "1e2", std::nullopt}, DelayCase{"Infinity", "inf", std::nullopt},
        DelayCase{"BarePoint", "1.", std::nullopt}, DelayCase{"LeadingPoint", ".5", std::nullopt},
        DelayCase{"Unit", "2s", std::nullopt}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::run
