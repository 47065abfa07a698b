/*
 * Checks ReadCurrentPage against saved result pages and small hand-written pages. Each check looks
 * at the organic results it yields (title, landing address, redirect link), the containers it
 * counts, the result-count phrase, the next-page link and number, and the verification and
 * no-results flags. Parameterised suites run the saved fixtures, whose PrintTo overloads give each
 * case its name. Table-driven tests pin single rules: which markup counts as organic, where
 * signals are ignored, and how links and counts are normalised. The last tests cover the per-page
 * result limit, hostile or huge input, and InSystemText, which converts a read page to system
 * text.
 */
#include "serp/current_page_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/fake_window.h"
#include "support/fixture_pages.h"

namespace tavrinel::serp {
namespace {

using test_support::ReadFixture;
using test_support::Sys;

// Saved real pages: exactly their organic results in page order, as a reader of the page sees
// them; no row from the engine's cards, the page data or scripts.
struct SavedPageCase {
    // Case label; PrintTo and CaseName use it to name the instance.
    const char* name;
    // Fixture path under result-pages/.
    const char* file;
    // Every organic result expected, in page order; a result without a mu has an empty landing
    // address.
    std::vector<CurrentResult> results;
    // The count phrase as stored, without any leading text before 找到.
    const char* resultCount;
    // The pn of the next-page link divided by 10, so 1 for a first page.
    std::int32_t nextPageNumber;
};

// Makes gtest print the case name rather than dumping the struct's bytes.
void PrintTo(const SavedPageCase& c, std::ostream* os) { *os << c.name; }

class SavedResultPages : public ::testing::TestWithParam<SavedPageCase> {};

TEST_P(SavedResultPages, YieldExactlyTheOrganicResults) {
    const SavedPageCase& c = GetParam();
    const CurrentPage page = ReadCurrentPage(ReadFixture(std::string("result-pages/") + c.file));
    ASSERT_EQ(page.results.size(), c.results.size());
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.results[i], c.results[i]);
    }
    // Containers equal results, so no organic container on these pages was skipped.
    EXPECT_EQ(page.organicContainers, c.results.size());
    EXPECT_EQ(page.resultCount, c.resultCount);
    EXPECT_EQ(page.nextPageNumber, c.nextPageNumber);
    // The next link stays relative, and its &amp; escapes are decoded.
    EXPECT_TRUE(page.nextPageLink.starts_with("/s?wd=")) << page.nextPageLink;
    EXPECT_EQ(page.nextPageLink.find("&amp;"), std::string::npos);
    // A normal result page raises neither the verification flag nor the no-results flag.
    EXPECT_FALSE(page.looksLikeVerification);
    EXPECT_FALSE(page.saysNoResults);
}

// Common prefix of the redirect links in the two fixtures.
const char* const kLink = "http://www.baidu.com/link?url=";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SavedResultPages,
    ::testing::Values(
        // Cards (result-op) with placeholder mu, result-molecule blocks, s-data comments and
        // page data with titles of their own; one organic result (a video) without mu.
        SavedPageCase{
            "Page2022",
            "2022-12-10-result-page.html",
            {
                {"荷兰阿根廷场上爆发冲突 差点引发两队群殴……_新闻频道_...",
                 "https://news.china.com/socialgd/10000169/20221210/44066666_2.html",
                 std::string(kLink) + "lRfph9n9lg9YhYStxQ-Rb8_tK1aFKxsZQ_k1O9lY9ow2bAhNwu9Hlff1n"
                                      "jWIAe6tb_HzM8zI564z6vrayXOVZKzX7kKUuVdcHzRaDIjinM7"},
                {"荷兰阿根廷场上爆发冲突(阿根廷对荷兰点球 ) - 趣星百科",
                 "https://www.qxbk.com/life/81160.html",
                 std::string(kLink) +
                     "gWhO8iln6six5V3wIANp9VFEgc94Y_fCjZUp4efLDXyS1OgBdQ2j67okKDMW9G6f"},
                {"积怨已深!阿根廷荷兰场上爆发冲突,梅西罕见狂喷多人_帕雷...",
                 "https://www.sohu.com/a/615747742_120761306",
                 std::string(kLink) + "_lWJc5oYG847Hw6DDRjiRB4WTt4CAmlmgBDSka73DBPeSbwxHy18i70p_"
                                      "YADRgOFJKEEX3Bc-hnMpUogMwXC-K"},
                {"荷兰阿根廷场上爆发冲突 帕雷德斯凶狠放铲爆射荷兰替补席...",
                 "https://m.qtx.com/others/167960.html",
                 std::string(kLink) +
                     "OWC6OANRBw8VSepw0y82tFBhrtEPSqDQ_0wXqWw2Inj58W54Ti3GluqRDVONBZk5"},
                {"...世界杯|穆利|莫利纳|里奥梅西|阿根廷队_手机网易网",
                 "https://3g.163.com/sports/article_cambrian/HO6V2MF500059D57.html",
                 std::string(kLink) + "CQf4Hy0Z3W_qOjogxoYv3myXPYOHodC3LFMROy68ZjLt_FnMNbAwPtg6x9q"
                                      "Brzw92zR5oZHhRKk6j7JaNEdfTFCdhBzVg5kU_hzHHG6DWxy"},
                {"罕见一幕!荷兰阿根廷大规模冲突 解说:这个时候脑子要清楚啊_网...", "",
                 std::string(kLink) + "HoB8_rEj8Hg8GWd24L_FwJ-b-fYTMIUvA_ucSFCimDUbQ_SOfyt1agNScwW"
                                      "B1Ql41ENPBJQBNFqCGFhV2CiKCq"},
                {"...冲突!世界杯最精彩一战,奇迹上演了|帕雷德斯|里奥梅西|...",
                 "https://www.163.com/dy/article/HO6VKBUT05493E03.html",
                 std::string(kLink) + "qC30owcYAU6ypoeve7LgRs3oUKZaI3dAGXS_eAXM0LJJwRQc7dHLDOQmDN2"
                                      "J-z6-be-gybOk55RTwLFcgny-NK"},
                {"荷兰vs阿根廷历史交锋记录(一览)",
                 "https://www.xuexila.com/yundong/zuqiu/c1663503.html",
                 std::string(kLink) + "WB04BcUtuUSoyQgKfTDCAKx8vupI4rpg__rVaMr2cHfDpa2Fz5asy6S-"
                                      "t0E8tLaZnRFc08yr0zlojVd7t62lK_"},
                {"荷兰vs阿根廷前瞻:历史上有五次交锋,近两场比分均为0-0",
                 "http://baijiahao.baidu.com/s?id=1751563255099921880&wfr=spider&for=pc",
                 std::string(kLink) + "oLAqsvybHp5HJ5xHAb5fBrKlMh6L9nIKhT7R9KsRcpso8ibQU-"
                                      "MdRmFPAzLE6PIh1pgpRLeHw3QMhbgdtGR2SKzg_zA8GCwK7DorFw-Aj4W"},
            },
            "找到相关结果约100,000,000个",
            1},
        // No mu at all yet; titles spread over lines; the count in a span.
        SavedPageCase{
            "Page2020",
            "2020-08-18-result-page.html",
            {
                {"Welcome to Python.org", "",
                 std::string(kLink) +
                     "yC-vpJc3cGCINc7SrFvV0A5-mBa3lrOseRMxZzZxXmlh1TqtxC8jgrOPHgSJi7_O"},
                {"下载和安装 python - Download Python | Python.org", "",
                 std::string(kLink) +
                     "mEwnYt3OdA6zvWeqczLMvC4a2U3m9CyHMCxBuJbQc8itEvpnb_ouYRmHOK5w3Qg8"},
                {"Python 基础教程 | 菜鸟教程", "",
                 std::string(kLink) + "ld5mIuJ3PjhtYTDkUpALHHW7RL0d9KOVeGREyxSPxRsYYlN460LD6vHYphPO"
                                      "WunidtMe5CPdCe28wbNjXlluc_"},
                {"你都用 Python 来做什么? - 知乎", "",
                 std::string(kLink) + "HPigDgmwbJhetr5jLyzJNdQR5EymQaKJH5mA-hzGyuIjqZIKgMArBHnDjNQ"
                                      "FrSHjZFgC_RPuG-dKwg_R_CTmaK"},
                {"“学完Python,可以上天”", "",
                 std::string(kLink) + "6HpnIbRNaYHmumhoitSKK6PVdLs6w4UsP3eAIEiMy2CO61u5zzwADhSWGd"
                                      "yxtsxCt9_BPmxP1jE6ATYUoNeDHnnJqjVt5RsbTF7FP73xUiO"},
                {"Python3 * 和 ** 运算符_极客点儿-CSDN博客_python **", "",
                 std::string(kLink) + "AsCsKaNFgYuAS9ZkEhxXNVMEPAkvJc2MsTRcsOj58xOhLRAxziKfkWDj75s"
                                      "Nambyl9MkCJjWcuVOj-io10iG5IaTTYxaG5vrlwIzhmhw4L_"},
                {"Python 100例 | 菜鸟教程", "",
                 std::string(kLink) + "6VRwrFKSmcoKOXe2JwprOBU0PI35MkC3peRd0WB3mSJeRI_DX914nXBMvG"
                                      "Nso01LHZqN3WABr3w5uTtk04xQKq"},
                {"Python基础教程,Python入门教程(非常详细)_C语言中文网", "",
                 std::string(kLink) +
                     "-uE5zXsl8yyaWLSLozy1W-dy8QoNvPohszBEtSYSzgHs3cjIwxZxVg-xnUJ7drXV"},
            },
            "找到相关结果约72,900,000个",
            1}),
    test_support::CaseName());

// What kind of page a saved page is, for naming why a run ends.
struct PageKindCase {
    // Case label used for printing and naming.
    const char* name;
    // Fixture path relative to the fixture root.
    const char* file;
    // Whether the page should have at least one organic container.
    bool organic;
    // Expected verification flag.
    bool verification;
    // Expected no-results flag.
    bool noResults;
};

void PrintTo(const PageKindCase& c, std::ostream* os) { *os << c.name; }

class SavedPageKinds : public ::testing::TestWithParam<PageKindCase> {};

TEST_P(SavedPageKinds, AreRecognised) {
    const PageKindCase& c = GetParam();
    const CurrentPage page = ReadCurrentPage(ReadFixture(c.file));
    EXPECT_EQ(page.organicContainers > 0, c.organic);
    EXPECT_EQ(page.looksLikeVerification, c.verification);
    EXPECT_EQ(page.saysNoResults, c.noResults);
    // A page without organic containers must yield no results and no next-page link, whatever else
    // it holds.
    if (!c.organic) {
        EXPECT_TRUE(page.results.empty());
        EXPECT_EQ(page.nextPageLink, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SavedPageKinds,
    ::testing::Values(
        PageKindCase{"Verification", "result-pages/2020-03-06-verification-page.html", false, true,
                     false},
        PageKindCase{"NoResults", "result-pages/2020-08-27-no-results.html", false, false, true},
        // A count over the engine's cards only, no organic result, no pager: nothing found.
        PageKindCase{"CardsOnly", "current-pages/cards-only.html", false, false, true},
        PageKindCase{"Classic2015", "result-pages/2015-01-14-result-page.html", true, false, false},
        PageKindCase{"Fragment2020", "result-pages/2020-07-28-fragment.html", true, false, false},
        PageKindCase{"Today2022", "result-pages/2022-12-10-result-page.html", true, false, false}),
    test_support::CaseName());

// The markup traps of today's pages: multi-line tags, unquoted JSON attribute values, s-data
// comments and script strings holding result markup, cards and inner containers, comments and
// highlighting inside a title, a placeholder mu, a second h3, a result without any link.
TEST(CurrentPageReader, TrapsYieldOnlyTheOrganicResults) {
    // The fixture has five organic containers but yields four results: the one without any link is
    // counted in resultsWithoutAddress, not returned. The titles show entities decoded and markup
    // text kept, and the landing address keeps its letter case.
    const CurrentPage page = ReadCurrentPage(ReadFixture("current-pages/traps.html"));
    const std::vector<CurrentResult> expected = {
        {"Tavrinel 模拟 测试&示例 页", "https://www.Example-One.cn/a?b=1&c=2",
         "http://www.baidu.com/link?url=one&wd=&eqid=7"},
        {"第二条 <轻应用>", "", "http://www.baidu.com/link?url=two"},
        {"第三条", "", "http://www.baidu.com/link?url=three"},
        {"百科", "https://baike.baidu.com/item/x", "http://www.baidu.com/link?url=four"},
    };
    EXPECT_EQ(page.results, expected);
    EXPECT_EQ(page.organicContainers, 5u);
    EXPECT_EQ(page.resultsWithoutAddress, 1u);
    // The visible phrase wins over the page data's number.
    EXPECT_EQ(page.resultCount, "找到相关结果约1,230个");
    // The pager's link is decoded, and pn=30 gives page number 3.
    EXPECT_EQ(page.nextPageLink, "/s?wd=%E6%A8%A1&pn=30&oq=x&rsv_page=1");
    EXPECT_EQ(page.nextPageNumber, 3);
}

// The engine's own pages are real landing pages: their mu stands for the address as any
// other does; only the placeholders, an empty mu and the redirect link need the link asked.
TEST(CurrentPageReader, MuOnTheEnginesOwnPagesIsTheLandingAddress) {
    // Each result's redirect link is kept as written. The mu on the engine's own hosts becomes the
    // landing address, while nourl, lightapp and empty mu leave it empty.
    const CurrentPage page = ReadCurrentPage(ReadFixture("current-pages/engine-hosts.html"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"mbd",
         "https://mbd.baidu.com/newspage/data/landingsuper?context=%7B%22nid%22%3A%22news_"
         "9398417423591617931%22%7D&n_type=-1&p_from=-1"},
        {"haokan", "https://haokan.baidu.com/v?vid=4474911826406380406&pd=bjh"},
        {"aiqicha", "https://aiqicha.baidu.com/company_detail_29453261288626"},
        {"image", "https://image.baidu.com/search/index?tn=baiduimage&word=%E8%8D%B7%E5%85%B0"},
        {"m", "https://m.baidu.com/sf_edu_wenku/view/3b1c0e2f"},
        {"www", "https://www.baidu.com/s?tn=news&rtt=1&wd=%E8%8D%B7%E5%85%B0"},
        {"nourl", ""},
        {"lightapp", ""},
        {"empty", ""},
    };
    ASSERT_EQ(page.results.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(page.results[i].redirectLink,
                  "http://www.baidu.com/link?url=" + expected[i].first);
        EXPECT_EQ(page.results[i].landingUrl, expected[i].second);
    }
}

// Only a count over nothing but the engine's cards, with no page after it, says nothing was
// found; a page with a pager, an organic result or no count is something else.
TEST(CurrentPageReader, CardsOnlyUnderACountSayNothingWasFound) {
    // A visible count phrase, a card with a placeholder mu, an organic container and a pager are
    // combined below to find the one mix that means nothing was found.
    const std::string count = "<span class=\"hint_PIwZX\">百度为您找到相关结果约1,020个</span>";
    const std::string card =
        "<div class=\"result-op c-container new-pmd\" mu=\"http://nourl.ubs.baidu.com/1\">"
        "<h3><a href=\"http://www.baidu.com/link?url=card\">卡片</a></h3></div>";
    const std::string organic =
        "<div class=\"result c-container\"><h3><a href=\"/link?url=1\">结果</a></h3></div>";
    const std::string pager =
        "<div id=\"page\"><a class=\"n\" href=\"/s?wd=a&pn=10\">下一页 &gt;</a></div>";
    struct Case {
        const char* name;
        std::string page;
        bool noResults;
    } cases[] = {
        {"count and cards", count + card + card, true},
        {"count from the page data and a card",
         "<script>var d={\"asDataDispNum\":\"3\"};</script>" + card, true},
        {"cards without a count", card, false},
        {"count and cards with a pager", count + card + pager, false},
        {"count, a card and an organic result", count + card + organic, false},
        {"count only", count, false},
        {"a card inside an organic result",
         count + "<div class=\"result c-container\">" + card + "</div>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadCurrentPage("<html><body>" + c.page + "</body></html>").saysNoResults,
                  c.noResults);
    }
}

TEST(CurrentPageReader, NextPageLinkIsTheLinkOfClassNSayingNextPage) {
    // The pn is divided by 10 for the number: 10 gives 1, 50 gives 5 and 25 gives 2, while xpn=90
    // is not read as pn. A link without pn still counts but gets number 0.
    struct Case {
        const char* pager;
        const char* link;
        std::int32_t number;
    } cases[] = {
        {R"(<a class="n" href="/s?wd=a&amp;pn=10&amp;oq=a">下一页 &gt;</a>)", "/s?wd=a&pn=10&oq=a",
         1},
        {R"(<a href="/s?wd=a&amp;pn=50" class="n">下一页&gt;</a>)", "/s?wd=a&pn=50", 5},
        {R"(<a class="n" href="/s?wd=a&pn=0">&lt;上一页</a><a class="n" href="/s?pn=20&wd=a">
             <span>下一页</span> &gt;</a>)",
         "/s?pn=20&wd=a", 2},
        {R"(<a class="n" href="/s?wd=a&pn=0">&lt;上一页</a>)", "", 0},
        {R"(<a class="next" href="/s?wd=a&pn=10">下一页 &gt;</a>)", "", 0},
        {R"(<a class="n" href="/s?wd=a&amp;xpn=90&amp;pn=25">下一页 &gt;</a>)",
         "/s?wd=a&xpn=90&pn=25", 2},
        {R"(<a class="n" href="/s?wd=a">下一页 &gt;</a>)", "/s?wd=a", 0},
        {R"(<!-- <a class="n" href="/s?pn=10">下一页</a> --><script>'<a class="n" href="/s?pn=10">下一页</a>'</script>)",
         "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pager);
        const CurrentPage page =
            ReadCurrentPage(std::string("<html><body><div id=\"page\">") + c.pager + "</div>");
        EXPECT_EQ(page.nextPageLink, c.link);
        EXPECT_EQ(page.nextPageNumber, c.number);
    }
}

TEST(CurrentPageReader, ResultCountFromTheVisiblePhraseOrThePageData) {
    // The leading words before 找到 are dropped. A page-data number is wrapped into the same phrase,
    // 72,900 becoming 找到相关结果约72,900个. A value holding markup, or a phrase inside a script or
    // comment, gives an empty count.
    struct Case {
        const char* page;
        const char* count;
    } cases[] = {
        {"<div class=\"nums\">百度为您找到相关结果约100,000,000个</div>",
         "找到相关结果约100,000,000个"},
        {"<span class=\"hint\">\n  百度为您找到相关结果约5个\n</span>", "找到相关结果约5个"},
        {"<script>var d={\"asDataDispNum\":\"72,900\",\"query\":\"x\"};</script>",
         "找到相关结果约72,900个"},
        {"<script>var d={\"asDataDispNum\":\"<b>1</b>\"};</script>", ""},
        {"<script>var s='百度为您找到相关结果约9个';</script><!-- 百度为您找到相关结果约8个 -->",
         ""},
        {"<p>百度为您推荐</p>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(ReadCurrentPage(c.page).resultCount, c.count);
    }
}

TEST(CurrentPageReader, VerificationAndNoResultsSignals) {
    // Verification is flagged by a verification or login title, the network timeout box, or a
    // script or link from the wappass host. No results is flagged by the content_none block or
    // either apology phrase; these signals count only outside scripts, comments and organic
    // results.
    struct Case {
        const char* page;
        bool verification;
        bool noResults;
    } cases[] = {
        {"<title>百度安全验证</title>", true, false},
        {"<title>登录百度账号</title><body>x</body>", true, false},
        {"<div class=\"timeout-title\">网络不给力，请稍后重试</div>", true, false},
        {"<script src=\"https://wappass.bdimg.com/static/touch/js/mkdjump_2e06726.js\"></script>",
         true, false},
        {"<a href=\"https://wappass.baidu.com/static/captcha/tuxing_v2.html?ak=1\">x</a>", true,
         false},
        {"<div id=\"content_none\"><p>x</p></div>", false, true},
        {"<p>很抱歉，没有找到与<em>x</em>相关的网页。</p>", false, true},
        {"<div>抱歉，未找到相关结果。</div>", false, true},
        // Inside a script, a comment or an organic result these say nothing about the page.
        {"<script>var t='网络不给力，请稍后重试';</script><!-- <title>百度安全验证</title> -->",
         false, false},
        {"<div class=\"result c-container\"><h3><a href=\"/l\">抱歉，未找到相关结果</a></h3></div>",
         false, false},
        {"<p>一个普通的页面</p>", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const CurrentPage page = ReadCurrentPage(c.page);
        EXPECT_EQ(page.looksLikeVerification, c.verification);
        EXPECT_EQ(page.saysNoResults, c.noResults);
    }
}

TEST(CurrentPageReader, ContainersBeyondTheLimitAreCountedNotRead) {
    std::string html = "<html><body>";
    // 100,000 containers: results.back() holding url=999 shows that the first kMaxResultsPerPage
    // are kept in order, so the limit is 1000. Every container is still counted, and the surplus
    // is reported separately.
    for (int i = 0; i < 100'000; ++i) {
        html += "<div class=\"result c-container\"><h3><a href=\"/link?url=" + std::to_string(i) +
                "\">t</a></h3></div>";
    }
    const CurrentPage page = ReadCurrentPage(html);
    ASSERT_EQ(page.results.size(), kMaxResultsPerPage);
    EXPECT_EQ(page.results.back().redirectLink, "/link?url=999");
    EXPECT_EQ(page.organicContainers, 100'000u);
    EXPECT_EQ(page.resultsBeyondLimit, 100'000u - kMaxResultsPerPage);
}

TEST(CurrentPageReader, SurvivesHostileInput) {
    // Deep nesting, with a result at the bottom.
    std::string deep;
    // 200,000 pairs of unclosed tags, 400,000 open elements, sit above the one result, which must
    // still be found with its title.
    for (int i = 0; i < 200'000; ++i) {
        deep += "<div><span>";
    }
    deep += "<div class=\"result c-container\"><h3><a href=\"/deep\">底</a></h3></div>";
    const CurrentPage deepPage = ReadCurrentPage(deep);
    ASSERT_EQ(deepPage.results.size(), 1u);
    EXPECT_EQ(deepPage.results[0].title, "底");

    // Random bytes, some of them markup.
    std::mt19937 random(20240601);
    std::string noise(4 * 1024 * 1024, '\0');
    for (char& byte : noise) {
        const unsigned value = random() % 300;
        // Values below 256 become that raw byte; values 256 to 299 pick one of six markup
        // characters, so the markup characters are seeded more often than raw bytes alone would
        // give.
        byte = value < 256 ? static_cast<char>(value) : "<>/=\" "[value % 6];
    }
    const CurrentPage noisePage = ReadCurrentPage(noise);
    // Only the limit is checked on noise; no particular result is expected.
    EXPECT_LE(noisePage.results.size(), kMaxResultsPerPage);

    // Bytes that are not UTF-8 and NUL bytes spoil only themselves.
    constexpr char kSpoilt[] =
        "<div class=\"result c-container\"><h3><a href=\"/x\">\xFF\xFE\0好\xE5\xA5</a></h3></div>"
        "<div class=\"result c-container\"><h3><a href=\"/y\">好</a></h3></div>";
    // sizeof minus 1 drops the final terminator but keeps the NUL embedded in the first title.
    const CurrentPage spoilt = ReadCurrentPage(std::string(kSpoilt, sizeof kSpoilt - 1));
    ASSERT_EQ(spoilt.results.size(), 2u);
    // Each stray byte, the NUL included, and each byte of the cut-off sequence becomes one U+FFFD,
    // while the valid 好 survives, and the second result is untouched.
    EXPECT_EQ(spoilt.results[0].title, "\uFFFD\uFFFD\uFFFD好\uFFFD\uFFFD");
    EXPECT_EQ(spoilt.results[1].title, "好");
    // Empty input reads as a default-constructed page.
    EXPECT_TRUE(ReadCurrentPage("") == CurrentPage{});
}

TEST(CurrentPageReader, FiftyMegabytePageOfRealPages) {
    const std::string one = ReadFixture("result-pages/2022-12-10-result-page.html");
    std::string big;
    // The loop stops at the first size of at least 50 MiB, so big is a whole number of copies, and
    // the ceiling division recovers that number.
    while (big.size() < 50u * 1024 * 1024) {
        big += one;
    }
    const CurrentPage page = ReadCurrentPage(big);
    const std::size_t copies = (big.size() + one.size() - 1) / one.size();
    // The fixture yields 9 results, so each copy adds 9, and results[9] is the first result of the
    // second copy.
    ASSERT_EQ(page.results.size(), 9 * copies);  // read to the end, not cut after one page
    EXPECT_EQ(page.results[9], page.results[0]);
}

TEST(CurrentPageReader, InSystemTextConvertsWhatRowsShow) {
    CurrentPage page;
    page.results.push_back({"标题 😀", "http://例子.cn/", "http://www.baidu.com/link?url=中"});
    page.resultCount = "找到相关结果约5个";
    page.nextPageLink = "/s?wd=中";
    // Title, landing address and count become system text; the redirect link and next-page link
    // come through byte for byte, non-ASCII characters included.
    const CurrentPage converted = InSystemText(page);
    ASSERT_EQ(converted.results.size(), 1u);
    EXPECT_EQ(converted.results[0].title, Sys("标题 😀"));
    EXPECT_EQ(converted.results[0].landingUrl, Sys("http://例子.cn/"));
    EXPECT_EQ(converted.results[0].redirectLink, "http://www.baidu.com/link?url=中");
    EXPECT_EQ(converted.resultCount, Sys("找到相关结果约5个"));
    EXPECT_EQ(converted.nextPageLink, "/s?wd=中");
}

}  // namespace
}  // namespace tavrinel::serp
