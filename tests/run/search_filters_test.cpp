// The engine's filters as the first result page asks them, and the windows of a split.
#include "run/search_filters.h"

#include <gtest/gtest.h>

#include "text/charset_converter.h"

namespace tavrinel::run {
namespace {

// The placeholder is kept in system text because FirstPageUrl takes it in that form; the templates
// below spell the same {关键字} in UTF-8.
const text::Text kPlaceholder = text::Utf8ToSystem("{关键字}");

// Converts the template and keyword to system text, builds the URL, then converts the result back,
// so each expectation is a plain UTF-8 string. The default keyword shows how encoding works: the
// space becomes %20, and the CJK character becomes its percent-encoded UTF-8 bytes.
std::string Url(std::string_view urlTemplate, const SearchFilters& filters,
                std::string_view keyword = "中 a") {
    return text::SystemToUtf8(FirstPageUrl(text::Utf8ToSystem(urlTemplate), kPlaceholder,
                                           text::Utf8ToSystem(keyword), filters));
}

// Empty filters add nothing, and perPage 50 appends rn=50. A template that already carries rn=20
// keeps it and gets no second rn. With every filter set, the site goes into wd as "
// site:example.org" and again as si, after rn and gpc.
TEST(FirstPageUrl, AddsOnlyWhatIsAskedAndLeavesATemplatesOwnRnAlone) {
    const std::string plain = "https://www.baidu.com/s?ie=utf-8&wd={关键字}";
    const std::string withRn = "https://www.baidu.com/s?rn=20&wd={关键字}";
    const SearchFilters none;
    SearchFilters fifty;
    fifty.perPage = 50;
    SearchFilters all;
    all.perPage = 10;
    all.days = ParseTimeRange("2025-03-01..2025-03-31");
    all.site = "example.org";
    EXPECT_EQ(Url(plain, none), "https://www.baidu.com/s?ie=utf-8&wd=%E4%B8%AD%20a");
    EXPECT_EQ(Url(plain, fifty), "https://www.baidu.com/s?ie=utf-8&wd=%E4%B8%AD%20a&rn=50");
    EXPECT_EQ(Url(withRn, fifty), "https://www.baidu.com/s?rn=20&wd=%E4%B8%AD%20a");
    // 2025-03-01 00:00:00 and 2025-03-31 23:59:59 in UTC+8.
    EXPECT_EQ(Url(plain, all),
              "https://www.baidu.com/s?ie=utf-8&wd=%E4%B8%AD%20a%20site%3Aexample.org&rn=10"
              "&gpc=stf%3D1740758400%2C1743436799%7Cstftype%3D1&si=example.org&ct=2097152");
}

// Per-page input must be bare digits naming an accepted count; 20 passes, while other counts,
// empty text, a trailing space, a sign and an exponent all fail.
TEST(SearchFilterInput, TakesOnlyTheFormsTheEngineKnows) {
    EXPECT_EQ(ParsePerPage("20"), 20);
    for (const char* bad : {"0", "30", "100", "5", "", "10 ", "+10", "1e1"}) {
        EXPECT_FALSE(ParsePerPage(bad)) << bad;
    }
    // DayRange counts days from 1970-01-01: 2024-01-01 is day 19723, and Feb 29 lies 59 days
    // later, giving 19782.
    EXPECT_EQ(ParseTimeRange("2024-02-29..2024-02-29"), (DayRange{19782, 19782}));
    // Rejected forms include a month of 13, an end before its start, Feb 29 outside a leap year,
    // unpadded fields, a missing side and three dots.
    for (const char* bad : {"2026-13-01..x", "2025-03-02..2025-03-01", "2023-02-29..2023-03-01",
                            "2025-3-1..2025-03-02", "2025-03-01", "2025-03-01..", "..2025-03-01",
                            "2025-03-01...2025-03-02"}) {
        EXPECT_FALSE(ParseTimeRange(bad)) << bad;
    }
    EXPECT_EQ(ParseSite("news.example.org"), "news.example.org");
    // A site must be a bare host name: no blank, scheme, path or tab is let through.
    for (const char* bad : {"", " ", "a b", "https://example.org", "example.org/path",
                            "exa\tmple.org", "例子\xE3\x80\x80网"}) {
        EXPECT_FALSE(ParseSite(bad)) << bad;
    }
    EXPECT_EQ(ParseSplitDays("30"), 30);
    // Split days must be a positive whole number.
    for (const char* bad : {"0", "-3", "1.5", "", "x"}) {
        EXPECT_FALSE(ParseSplitDays(bad)) << bad;
    }
}

TEST(SplitWindows, NewestFirstAndTheOldestCutAtTheBounds) {
    // Ten days cut into windows of 4 from the newest end give 07..10, then 03..06, leaving only
    // two days, 01..02, for the oldest window; a window longer than the bounds yields a single
    // window.
    const DayRange bounds = *ParseTimeRange("2025-01-01..2025-01-10");
    const std::vector<DayRange> windows = SplitWindows(bounds, 4);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(TimeRangeText(windows[0]), "2025-01-07..2025-01-10");
    EXPECT_EQ(TimeRangeText(windows[1]), "2025-01-03..2025-01-06");
    EXPECT_EQ(TimeRangeText(windows[2]), "2025-01-01..2025-01-02");
    EXPECT_EQ(SplitWindows(bounds, 30).size(), 1u);
    EXPECT_EQ(TimeRangeText(*ParseTimeRange("2000-01-01..2000-01-01")), "2000-01-01..2000-01-01");
    // SplitFloorDay is the day of 2000-01-01, and TimeRangeText turns that day back into the same
    // text.
    EXPECT_EQ(SplitFloorDay(), ParseTimeRange("2000-01-01..2000-01-01")->from);
}

TEST(ResultOffsetOf, ReadsPnWhereverItStands) {
    // pn is found as a later parameter, as the first one, and after an escaped &amp;; a link
    // without pn reads as offset 0.
    EXPECT_EQ(ResultOffsetOf("/s?wd=a&pn=750&rn=10"), 750);
    EXPECT_EQ(ResultOffsetOf("/s?pn=20"), 20);
    EXPECT_EQ(ResultOffsetOf("/s?wd=a&amp;pn=40"), 40);
    EXPECT_EQ(ResultOffsetOf("/s?wd=a"), 0);
}

}  // namespace
}  // namespace tavrinel::run
