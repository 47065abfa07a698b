#include "net/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include "support/case_name.h"

namespace tavrinel::net {
namespace {

TEST(CookieName, TextBeforeFirstEqualsTrimmed) {
    EXPECT_EQ(CookieName(" sid = 1"), "sid");
    EXPECT_EQ(CookieName("a=b=c"), "a");
    EXPECT_EQ(CookieName(" flag "), "flag");
    EXPECT_EQ(CookieName("=v"), "");
}

TEST(JoinDistinct, KeepsFirstOfByteIdenticalPieces) {
    EXPECT_EQ(JoinDistinct("a; b; a; A", "; "), "a; b; A");
    EXPECT_EQ(JoinDistinct("a", "; "), "a");
    EXPECT_EQ(JoinDistinct("", "; "), "");
    EXPECT_EQ(JoinDistinct("a; ; b; ", "; "), "a; ; b");  // an empty piece counts like any other
}

TEST(ResponseCookies, FirstPairOfEachSetCookieLine) {
    EXPECT_EQ(ResponseCookies("Set-Cookie: a=1; path=/\r\nX: y\r\nSet-Cookie: b=2\r\n"),
              "a=1; b=2");
    EXPECT_EQ(ResponseCookies("X: y\r\n"), "");
    // A line naming Set-Cookie without its colon still contributes, as an empty item.
    EXPECT_EQ(ResponseCookies("X-Set-Cookie-Note: a; b\r\nSet-Cookie: c=3\r\n"), "; c=3");
}

struct MergeCase {
    const char* name;
    std::string cookies;
    std::string newCookies;
    std::string merged;
    std::string newCookiesAfter;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class MergeCookiesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, MergedTextAndRewrittenArguments) {
    const MergeCase& c = GetParam();
    std::string cookies = c.cookies;
    std::string newCookies = c.newCookies;
    EXPECT_EQ(MergeCookies(cookies, newCookies), c.merged);
    EXPECT_EQ(cookies, c.merged);
    EXPECT_EQ(newCookies, c.newCookiesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookiesTest,
    ::testing::Values(MergeCase{"NewFirstThenOldNotSet", "a=0; c=3", "a=1; b=2", "a=1; b=2; c=3",
                                "a=1;b=2"},
                      MergeCase{"DeletedWinsNameThenDropped", "a=1", "a=deleted", "", "a=deleted"},
                      MergeCase{"FirstOfRepeatedOldNames", "a=1; a=2", "", "a=1", ""},
                      MergeCase{"RepeatedNewNamesBothKept", "", "a=1;a=2", "a=1; a=2", "a=1;a=2"},
                      MergeCase{"IdenticalNewItemsOnce", "", "a=1;a=1", "a=1", "a=1;a=1"},
                      MergeCase{"BlanksRemovedEverywhere", "n=a b", "m = 1", "m=1; n=ab", "m=1"},
                      MergeCase{"NameCaseMatters", "A=1", "a=2", "a=2; A=1", "a=2"},
                      MergeCase{"BothEmpty", "", "", "", ""}),
    test_support::CaseName());

// A response setting thousands of cookies on top of thousands sent (an input the fuzzer found
// taking over half a minute when every old item was compared with every listed one).
TEST(MergeCookies, ThousandsOfCookiesOnEachSide) {
    std::string cookies;
    std::string newCookies;
    std::string merged;
    constexpr int kEach = 20000;
    for (int i = 0; i < kEach; ++i) {
        newCookies += "n" + std::to_string(i) + "=1;";
        merged += "n" + std::to_string(i) + "=1; ";
    }
    for (int i = 0; i < kEach; ++i) {
        // Every other old name is one the response set, so only the others are kept.
        cookies += (i % 2 == 0 ? "n" : "o") + std::to_string(i) + "=0;";
        if (i % 2 != 0) {
            merged += "o" + std::to_string(i) + "=0; ";
        }
    }
    merged.resize(merged.size() - 2);
    EXPECT_EQ(MergeCookies(cookies, newCookies), merged);
}

}  // namespace
}  // namespace tavrinel::net
