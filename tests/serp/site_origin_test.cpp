#include "serp/site_origin.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace tavrinel::serp {
namespace {

struct OriginCase {
    const char* name;
    std::string siteRoot;
    std::string url;
    bool keeps;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class KeepsSiteOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(KeepsSiteOriginTest, SameSchemeHostAndPort) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(KeepsSiteOrigin(c.siteRoot, c.url), c.keeps) << c.url;
}

constexpr const char* kRoot = "http://www.baidu.com";

INSTANTIATE_TEST_SUITE_P(
    Links, KeepsSiteOriginTest,
    ::testing::Values(
        OriginCase{"RootRelativeLink", kRoot, "http://www.baidu.com/s?wd=a&pn=10", true},
        OriginCase{"DefaultPortWritten", kRoot, "http://www.baidu.com:80/s", true},
        OriginCase{"HostLetterCase", kRoot, "http://WWW.Baidu.com/s", true},
        OriginCase{"BlankInQuery", kRoot, "http://www.baidu.com/s?wd=a b", true},
        OriginCase{"DoubleSlashPath", kRoot, "http://www.baidu.com//evil.cn/s", true},
        OriginCase{"AtMakesTheRootUserInformation", kRoot, "http://www.baidu.com@evil.cn/s", false},
        OriginCase{"ColonMakesAPort", kRoot, "http://www.baidu.com:8080/s", false},
        OriginCase{"DotExtendsTheHost", kRoot, "http://www.baidu.com.evil.cn/s", false},
        OriginCase{"OtherScheme", "https://www.baidu.com", "http://www.baidu.com/s", false},
        OriginCase{"ControlByteInLink", kRoot, "http://www.baidu.com/s\x01", false},
        OriginCase{"RootNotAUrl", "", "/s?wd=a", false}),
    test_support::CaseName());

struct MoveCase {
    const char* name;
    std::string siteRoot;
    std::string url;
    std::string moved;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class OnSiteOriginTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(OnSiteOriginTest, KeepsPathAndQueryOnTheRootsOrigin) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(OnSiteOrigin(c.siteRoot, c.url), c.moved);
}

INSTANTIATE_TEST_SUITE_P(
    KeptUrls, OnSiteOriginTest,
    ::testing::Values(MoveCase{"NewPort", "http://127.0.0.1:4000",
                               "http://127.0.0.1:3000/s?wd=a&pn=10",
                               "http://127.0.0.1:4000/s?wd=a&pn=10"},
                      MoveCase{"AlreadyThere", kRoot, "http://WWW.Baidu.com/s?pn=10",
                               "http://WWW.Baidu.com/s?pn=10"},
                      MoveCase{"RootWithPathGivesOnlyItsOrigin", "https://www.baidu.com/x/",
                               "http://www.baidu.com/s?pn=10", "https://www.baidu.com/s?pn=10"},
                      MoveCase{"ForeignAuthorityReplaced", kRoot, "http://www.baidu.com@evil.cn/s",
                               "http://www.baidu.com/s"},
                      MoveCase{"NothingKept", kRoot, "", ""},
                      MoveCase{"NotAUrl", kRoot, "/s?wd=a", "/s?wd=a"}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::serp
