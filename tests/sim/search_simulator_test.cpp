/*
 * Tests a local HTTP server that imitates a search engine's result pages, fetching pages the way a
 * collector would and checking them against the simulator's own ResultCatalog. Most tests share
 * one default simulator through the SimulatorPages fixture: a static pointer created once per
 * suite and reached through get(), which takes absolute URLs under baseUrl(). Reserved keywords
 * select the special behaviours, such as captcha redirects, server errors, broken bodies and odd
 * pager offsets. Page-marker helpers count entries and pick out pager links and the result-count
 * phrase. Tests that need options, raw sockets or the start/stop lifecycle build their own
 * simulators.
 */
#include "sim/search_simulator.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "page_markers.h"
#include "raw_http.h"
#include "sim/percent_coding.h"
#include "sim/reserved_keywords.h"
#include "support/case_name.h"

namespace tavrinel::sim {
namespace {

using namespace std::chrono_literals;
using test_support::CaughtPagerLinks;
using test_support::CountEntries;
using test_support::PnValue;
using test_support::RawBody;
using test_support::RawExchange;
using test_support::RawHeader;
using test_support::ResultCountPhrase;

// Truncates to whole milliseconds, so the timing checks below compare against durations rounded
// down.
std::chrono::milliseconds ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// One simulator with default options for all tests that only read pages.
class SimulatorPages : public ::testing::Test {
  protected:
    // SimulatorRun inherits this, so gtest calls it once for each of the two suites, and each
    // suite starts and later deletes its own simulator through the same static pointer.
    static void SetUpTestSuite() {
        simulator_ = new SearchSimulator();
        simulator_->start();
    }
    static void TearDownTestSuite() {
        delete simulator_;
        simulator_ = nullptr;
    }

    static const SearchSimulator& simulator() { return *simulator_; }
    // Returned by value, so each call asks the running simulator afresh.
    static ResultCatalog catalog() { return simulator_->catalog(); }

    // GET of an absolute URL on the simulator; the client follows no redirect.
    static httplib::Result get(const std::string& url) {
        // The client is bound to the simulator's own host and port, and it cuts exactly
        // baseUrl().size() characters off the front of url. Any URL passed in must therefore begin
        // with baseUrl().
        httplib::Client client(simulator_->baseUrl());
        return client.Get(url.substr(simulator_->baseUrl().size()));
    }

    // The first page's URL the way a collector builds it from the template.
    static std::string firstPageUrl(const std::string& keyword) {
        std::string url = simulator_->searchUrlTemplate();
        const std::string placeholder = "{关键字}";
        // If the template held no placeholder, find would return npos and std::string::replace
        // would throw std::out_of_range, failing the test instead of requesting a wrong URL.
        url.replace(url.find(placeholder), placeholder.size(), PercentEncode(keyword));
        return url;
    }

  private:
    // Null outside a suite's lifetime, so calling the accessors from a test without this fixture
    // would dereference null.
    static inline SearchSimulator* simulator_ = nullptr;
};

TEST_F(SimulatorPages, FirstPageCarriesCountEntriesAndNextPageLink) {
    const std::string keyword = "中文";
    const auto response = get(firstPageUrl(keyword));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), "text/html;charset=utf-8");
    const std::string& page = response->body;

    // The default catalog gives this keyword 95 results. The first page therefore carries ten
    // entries, and the run test below walks ten pages.
    EXPECT_EQ(ResultCountPhrase(page), "找到相关结果约95个");
    EXPECT_EQ(CountEntries(page), 10);
    // Each search starts just past the previous match, so the check fails if an entry is missing
    // and also if entries appear out of catalog order. The trailing "}'>" ties the match to the
    // end of the entry's data attribute.
    std::size_t from = 0;
    for (const ExpectedEntry& entry : catalog().page(keyword, 1)) {
        const std::string data =
            "{\"title\":\"" + entry.writtenTitle + "\",\"url\":\"" + entry.redirectLink + "\"}'>";
        const std::size_t at = page.find(data, from);
        ASSERT_NE(at, std::string::npos) << "entry " << entry.index << " missing or out of order";
        from = at + data.size();
    }

    const auto links = CaughtPagerLinks(page);
    ASSERT_FALSE(links.empty());
    // The next-page link carries offset pn=10 followed by further parameters, which is what the
    // "&" after the 10 requires.
    EXPECT_TRUE(links.back().starts_with("/s?wd=%E4%B8%AD%E6%96%87&pn=10&"));
    // The last caught link must be the href of the next-page anchor itself, not some other link
    // with the same offset.
    EXPECT_NE(page.find(links.back() + "\" class=\"n\">下一页 &gt;</a>"), std::string::npos);
}

// kLastPage: a caught link's page number stopped growing. kNoPagerLink: a page yielded no caught
// link at all.
enum class RunEnd { kLastPage, kNoPagerLink };

struct RunCase {
    std::string name;
    std::string keyword;
    std::vector<int> reportedPages;  // page numbers of the next-page links, in order
    RunEnd end;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Reuses the shared simulator fixture and adds the RunCase parameter.
class SimulatorRun : public SimulatorPages, public ::testing::WithParamInterface<RunCase> {};

// Walks the pages as the collector does: last caught pager link, its "&pn=" / 10 as the page
// number, the end when that number stops growing or no pager link is caught.
TEST_P(SimulatorRun, EndsWhereTheCollectorsRulesEndIt) {
    const RunCase& c = GetParam();
    std::string url = firstPageUrl(c.keyword);
    std::vector<int> reported;
    int entries = 0;
    int shown = 0;
    RunEnd end = RunEnd::kNoPagerLink;
    // The guard caps the walk at 50 fetches, so a simulator whose page numbers kept growing would
    // fail the expectations instead of looping forever.
    for (int guard = 0; guard < 50; ++guard) {
        const auto response = get(url);
        ASSERT_TRUE(response);
        entries += CountEntries(response->body);
        const auto links = CaughtPagerLinks(response->body);
        if (links.empty()) {
            end = RunEnd::kNoPagerLink;
            break;
        }
        // Integer division: with the default keyword, page 1's link pn=10 gives 1, and so on up to
        // page 9's pn=90, which gives 9. On page 10 the last caught link gives no number above 9,
        // which ends the run as kLastPage after nine reports.
        const int pageNumber = PnValue(links.back()) / 10;
        if (pageNumber <= shown) {
            end = RunEnd::kLastPage;
            break;
        }
        reported.push_back(pageNumber);
        shown = pageNumber;
        // siteRoot() is prefixed to the root-relative link to rebuild an absolute URL that get()
        // can cut back down.
        url = simulator().siteRoot() + links.back();
    }
    EXPECT_EQ(reported, c.reportedPages);
    EXPECT_EQ(end, c.end);
    // Entries summed over every fetched page must equal the catalog total, so a skipped or
    // repeated page fails here even when the reported numbers match.
    EXPECT_EQ(entries, static_cast<int>(catalog().allEntries(c.keyword).size()));
}

// Worked cases: sim-odd-offset-50's first link has pn=25, and 25/10 truncates to 2, so the reports
// start at 2 and no 1 appears. sim-results-25 gives three pages of 10, 10 and 5 entries but only
// two rising reports.
INSTANTIATE_TEST_SUITE_P(
    Keywords, SimulatorRun,
    ::testing::Values(RunCase{"Default", "中文", {1, 2, 3, 4, 5, 6, 7, 8, 9}, RunEnd::kLastPage},
                      RunCase{"ThreePagesLastShort", "sim-results-25", {1, 2}, RunEnd::kLastPage},
                      RunCase{
                          "OddOffsetTruncates", "sim-odd-offset-50", {2, 3, 4}, RunEnd::kLastPage},
                      // As on the real engine, page 2 of two catches no pager link: the link to
                      // page 1 follows the "<上一页" link, whose anchor holds no span.
                      RunCase{"TwoPages", "sim-results-20", {1}, RunEnd::kNoPagerLink},
                      RunCase{"OnePage", "sim-results-7", {}, RunEnd::kNoPagerLink},
                      RunCase{"NoResults", "sim-results-0", {}, RunEnd::kNoPagerLink},
                      RunCase{"Verification", "sim-verify", {}, RunEnd::kNoPagerLink}),
    test_support::CaseName());

// Because the client follows no redirect, the 302 and its Location header are seen directly,
// checked for every entry on the first page.
TEST_F(SimulatorPages, RedirectLinksAnswer302WithTheLandingAddress) {
    for (const ExpectedEntry& entry : catalog().page("中文", 1)) {
        const auto response = get(entry.redirectLink);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 302);
        EXPECT_EQ(response->get_header_value("Location"), entry.landingUrl);
    }
}

// Only the first entry of this keyword's first page is tried. Its link must answer with a nonempty
// body and no redirect header.
TEST_F(SimulatorPages, NoLocationKeywordsLinksAnswer200WithoutLocation) {
    const auto entries = catalog().page(std::string(kNoLocationKeyword), 1);
    ASSERT_FALSE(entries.empty());
    const auto response = get(entries.front().redirectLink);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_FALSE(response->has_header("Location"));
    EXPECT_FALSE(response->body.empty());
}

TEST_F(SimulatorPages, UnknownPathsAndTokensAnswer404) {
    // A link path with an unknown token, the link path with no token at all, and an unserved path
    // must all get 404 with no Location header.
    for (const std::string path : {"/link?url=nonsense", "/link", "/robots.txt"}) {
        const auto response = get(simulator().baseUrl() + path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404) << path;
        EXPECT_FALSE(response->has_header("Location")) << path;
    }
}

// The verification page must defeat every marker the collector looks for: no entries, no pager
// link and an empty count phrase.
TEST_F(SimulatorPages, VerificationKeywordGetsAPageWithoutAnyMarker) {
    const auto response = get(firstPageUrl(std::string(kVerificationKeyword)));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_NE(response->body.find("百度安全验证"), std::string::npos);
    EXPECT_EQ(CountEntries(response->body), 0);
    EXPECT_TRUE(CaughtPagerLinks(response->body).empty());
    EXPECT_EQ(ResultCountPhrase(response->body), "");
}

// The failure modes that today's profile names, in either layout.
TEST_F(SimulatorPages, CausesOfAnEarlyEndAreServed) {
    // The captcha keyword's search answers 302 to an absolute URL on the simulator itself, which
    // is then fetched to check that the check page is really served.
    const auto captcha = get(firstPageUrl(std::string(kCaptchaRedirectKeyword)));
    ASSERT_TRUE(captcha);
    EXPECT_EQ(captcha->status, 302);
    const std::string check = captcha->get_header_value("Location");
    EXPECT_TRUE(check.starts_with(simulator().baseUrl() + "/static/captcha/tuxing_v2.html?"))
        << check;
    const auto checkPage = get(check);
    ASSERT_TRUE(checkPage);
    EXPECT_EQ(checkPage->status, 200);
    EXPECT_NE(checkPage->body.find("<title>百度安全验证</title>"), std::string::npos);

    const auto nothing = get(firstPageUrl(std::string(kNoResultsKeyword)));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->status, 200);
    EXPECT_NE(nothing->body.find("抱歉，未找到相关结果"), std::string::npos);
    EXPECT_EQ(CountEntries(nothing->body), 0);

    const auto failing = get(firstPageUrl(std::string(kServerErrorKeyword)));
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);

    // The script-link keyword with a result count of 2 must give exactly two entries. The second
    // entry's link leaves by a script in the body instead of a Location header.
    const auto entries = catalog().page(WithResultCount(kScriptLinkKeyword, 2), 1);
    ASSERT_EQ(entries.size(), 2u);
    const auto script = get(entries[1].redirectLink);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_FALSE(script->has_header("Location"));
    EXPECT_NE(script->body.find("window.location.replace(\"" + entries[1].landingUrl + "\")"),
              std::string::npos);
}

TEST_F(SimulatorPages, RepeatingKeywordServesItsThirdPageAgain) {
    const std::string keyword(kRepeatingPagesKeyword);
    // Offsets 20 and 40 are the third and fifth pages at ten entries per page. The repeating
    // keyword must serve byte-identical bodies for both.
    const auto third = get(simulator().baseUrl() + catalog().pagerLink(keyword, 20));
    const auto fifth = get(simulator().baseUrl() + catalog().pagerLink(keyword, 40));
    ASSERT_TRUE(third && fifth);
    EXPECT_EQ(third->body, fifth->body);
    EXPECT_EQ(CountEntries(third->body), 10);
}

// The status is 404, yet the body is a normal first page: ten entries and a next link with pn=10.
TEST_F(SimulatorPages, NotFoundKeywordGetsA404WithAFullResultPage) {
    const auto response = get(firstPageUrl(std::string(kNotFoundKeyword)));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(CountEntries(response->body), 10);
    const auto links = CaughtPagerLinks(response->body);
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(PnValue(links.back()), 10);
}

// Here the pager hrefs keep their HTML entities, so the links hold "&amp;pn=" and PnValue finds no
// marker, returning -1. Following the link unchanged must still reach offset 10: entry 10 is on
// that page and entry 0 is not.
TEST_F(SimulatorPages, EntityPagerLinksHoldNoPnMarkerButStillReachTheirPage) {
    const std::string keyword(kEntityPagerKeyword);
    const auto first = get(firstPageUrl(keyword));
    ASSERT_TRUE(first);
    const auto links = CaughtPagerLinks(first->body);
    ASSERT_FALSE(links.empty());
    EXPECT_NE(links.back().find("&amp;pn=10&amp;"), std::string::npos);
    EXPECT_EQ(PnValue(links.back()), -1);

    const auto second = get(simulator().siteRoot() + links.back());
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find(catalog().entry(keyword, 10).redirectLink + "\"}'>"),
              std::string::npos);
    EXPECT_EQ(second->body.find(catalog().entry(keyword, 0).redirectLink + "\"}'>"),
              std::string::npos);
}

// The first page's next link jumps to offset 25 instead of 10, and the page it reaches must carry
// entry 25.
TEST_F(SimulatorPages, OddOffsetKeywordsNextLinkLeadsToOffset25) {
    const std::string keyword(kOddOffsetKeyword);
    const auto first = get(firstPageUrl(keyword));
    ASSERT_TRUE(first);
    const auto links = CaughtPagerLinks(first->body);
    ASSERT_FALSE(links.empty());
    EXPECT_NE(links.back().find("&pn=25&"), std::string::npos);
    const auto second = get(simulator().siteRoot() + links.back());
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find(catalog().entry(keyword, 25).redirectLink + "\"}'>"),
              std::string::npos);
}

// A raw socket is used because the body is cut short. The declared Content-Length must exceed the
// bytes received before the server closes. All of the first page's entries must arrive before the
// cut, while the pager link, which comes later, must not.
TEST_F(SimulatorPages, BrokenBodyKeywordClosesTheConnectionMidBody) {
    const std::string keyword(kBrokenBodyKeyword);
    const std::string path = firstPageUrl(keyword).substr(simulator().baseUrl().size());
    const auto reply =
        RawExchange(simulator().port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(reply.closedByPeer);
    const std::string body = RawBody(reply.bytes);
    EXPECT_GT(std::stoul(RawHeader(reply.bytes, "Content-Length")), body.size());
    const auto expected = catalog().page(keyword, 1);
    EXPECT_GE(expected.size(), 1u);
    EXPECT_EQ(CountEntries(body), static_cast<int>(expected.size()));
    EXPECT_TRUE(CaughtPagerLinks(body).empty());
}

// Simulators of their own for the tests that need options or watch the lifecycle.

TEST(SimulatorRequests, AreRecordedAsSentInOrder) {
    // Three raw requests check the request record: header order and duplicates kept, surrounding
    // whitespace trimmed from values, case-insensitive header() lookup, a Content-Length body, and
    // a chunked body whose chunks "abc" and "de" join to "abcde" with the ";ext=1" chunk extension
    // dropped.
    SearchSimulator simulator;
    const auto port = simulator.start();
    RawExchange(port,
                "GET /s?wd=%E4%B8%AD&pn=10 HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; "
                "MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\nzeta:   last-sorted  \r\n"
                "Accept: text/html\r\n\r\n");
    RawExchange(port,
                "POST /link?url=x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n"
                "a=1&b");
    RawExchange(port,
                "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n");

    const auto requests = simulator.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/s?wd=%E4%B8%AD&pn=10");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    const std::vector<std::pair<std::string, std::string>> expectedHeaders{
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"},
        {"Accept", "*/*"},
        {"zeta", "last-sorted"},
        {"Accept", "text/html"}};
    EXPECT_EQ(requests[0].headers, expectedHeaders);
    EXPECT_EQ(requests[0].header("ZETA"), "last-sorted");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "a=1&b");
    EXPECT_EQ(requests[2].body, "abcde");

    // Clearing empties the record, and requestCount() reflects it at once.
    simulator.clearRequests();
    EXPECT_EQ(simulator.requestCount(), 0u);
}

TEST(SimulatorRequests, ProxyFormTargetsAreServedLikeOriginForm) {
    SearchSimulator simulator({.resultCount = 3});
    const auto port = simulator.start();
    // A request target in absolute (proxy) form is answered like /s?wd=a, here with the three
    // results the options set.
    const auto reply = RawExchange(port, "GET http://www.baidu.com/s?wd=a HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.bytes.starts_with("HTTP/1.1 200 "));
    EXPECT_EQ(CountEntries(reply.bytes), 3);
}

TEST(SimulatorRequests, MalformedRequestGets400) {
    SearchSimulator simulator;
    const auto port = simulator.start();
    // A request line that cannot be parsed gets 400 and leaves no entry in the request record.
    const auto reply = RawExchange(port, "NONSENSE\r\n\r\n");
    EXPECT_TRUE(reply.bytes.starts_with("HTTP/1.1 400 ")) << reply.bytes;
    EXPECT_EQ(simulator.requestCount(), 0u);
}

TEST(SimulatorHangingLink, HoldsTheConnectionAndStopStillReturnsPromptly) {
    // The 60-second hold is far longer than the 5-second bound on stop(), so a prompt return shows
    // that stop() cuts held connections short.
    SearchSimulator simulator({.hangingLinkHold = 60s});
    const auto port = simulator.start();
    const ExpectedEntry entry = simulator.catalog().entry(kHangingLinkKeyword, 0);
    const std::string path = entry.redirectLink.substr(simulator.baseUrl().size());
    const int fd = test_support::SendOnly(port, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_GE(fd, 0);
    // Waiting for the record ensures the request was read before the 300 ms poll, so a poll result
    // of 0 means the server is holding the link and has not simply not seen it yet.
    ASSERT_TRUE(simulator.waitForRequests(1, 5s));
    pollfd readable{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 300), 0) << "the hanging link answered";

    const auto start = std::chrono::steady_clock::now();
    simulator.stop();
    EXPECT_LT(ElapsedSince(start), 5s);
    char byte;
    // recv returning 0 is an orderly close with no bytes, so stop() closed the held connection
    // without writing a response.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "closed without any response";
    ::close(fd);
}

TEST(SimulatorHangingLink, ClosesUnansweredWhenTheHoldRunsOut) {
    // With a 100 ms hold, the exchange ends by peer close with no bytes at all, not even a status
    // line.
    SearchSimulator simulator({.hangingLinkHold = 100ms});
    const auto port = simulator.start();
    const ExpectedEntry entry = simulator.catalog().entry(kHangingLinkKeyword, 0);
    const auto reply = RawExchange(
        port, "GET " + entry.redirectLink.substr(simulator.baseUrl().size()) + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.closedByPeer);
    EXPECT_EQ(reply.bytes, "");
}

TEST(SimulatorOptions, LatencyDelaysEachResponse) {
    SearchSimulator simulator({.latency = 200ms});
    simulator.start();
    httplib::Client client(simulator.baseUrl());
    const auto start = std::chrono::steady_clock::now();
    const auto response = client.Get("/s?wd=a");
    ASSERT_TRUE(response);
    EXPECT_GE(ElapsedSince(start), 200ms);
}

// Twelve results at ten per page leave 12 - 10 = 2 entries on the page at pn=10.
TEST(SimulatorOptions, ResultCountSetsOrdinarySearches) {
    SearchSimulator simulator({.resultCount = 12});
    simulator.start();
    httplib::Client client(simulator.baseUrl());
    const auto response = client.Get("/s?wd=a&pn=10");
    ASSERT_TRUE(response);
    EXPECT_EQ(ResultCountPhrase(response->body), "找到相关结果约12个");
    EXPECT_EQ(CountEntries(response->body), 2);
}

TEST(SimulatorLifecycle, StartsListeningStopsAndStartsAgain) {
    SearchSimulator simulator;
    const auto port = simulator.start();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(simulator.isRunning());
    // start() while already running returns the same port instead of binding a new one.
    EXPECT_EQ(simulator.start(), port);
    EXPECT_EQ(simulator.baseUrl(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(simulator.searchUrlTemplate(),
              "http://127.0.0.1:" + std::to_string(port) + "/s?wd={关键字}&ie=utf-8");
    EXPECT_TRUE(RawExchange(port, "GET / HTTP/1.1\r\n\r\n").bytes.starts_with("HTTP/1.1 200 "));

    simulator.stop();
    EXPECT_FALSE(simulator.isRunning());
    // After stop() nothing listens on the old port, so the raw exchange gets no bytes.
    EXPECT_EQ(RawExchange(port, "GET / HTTP/1.1\r\n\r\n").bytes, "");

    // The simulator can be restarted after stop(). The new port is used because it need not equal
    // the old one.
    const auto again = simulator.start();
    EXPECT_TRUE(RawExchange(again, "GET / HTTP/1.1\r\n\r\n").bytes.starts_with("HTTP/1.1 200 "));
}

TEST(SimulatorLifecycle, DestructorDoesNotWaitForSilentClients) {
    const auto start = std::chrono::steady_clock::now();
    int silent = -1;
    {
        SearchSimulator simulator;
        const auto port = simulator.start();
        // The client sends half a request line and then stays silent. Destroying the simulator
        // must not wait for the rest.
        silent = test_support::SendOnly(port, "GET / HTT");  // an unfinished request head
        ASSERT_GE(silent, 0);
    }
    EXPECT_LT(ElapsedSince(start), 5s);
    ::close(silent);
}

TEST(SimulatorLifecycle, TwoSimulatorsRunSideBySide) {
    SearchSimulator first;
    SearchSimulator second;
    // Each simulator binds its own port and keeps its own request record, so traffic to the second
    // leaves the first's count at zero.
    EXPECT_NE(first.start(), second.start());
    EXPECT_TRUE(
        RawExchange(second.port(), "GET / HTTP/1.1\r\n\r\n").bytes.starts_with("HTTP/1.1 200"));
    EXPECT_EQ(first.requestCount(), 0u);
    EXPECT_EQ(second.requestCount(), 1u);
}

}  // namespace
}  // namespace tavrinel::sim
