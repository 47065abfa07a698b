// Runs in today's profile against the simulator serving today's layout, through the fake window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "frontend/ui_texts.h"
#include "net/page_fetcher.h"
#include "run/keyword_run.h"
#include "run/page_recorder.h"
#include "serp/landing_address.h"
#include "serp/url_host.h"
#include "sim/current_result_page.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "support/fake_window.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"

namespace tavrinel::run {
namespace {

using test_support::FakeWindow;
using test_support::Sys;

class CurrentRunTest : public test_support::CurrentSimulatorTest {
  protected:
    static CollectionSettings currentSettings() { return settings(); }

    RunEnd runFor(const std::string& keyword, const std::string& pageCount,
                  CollectionSettings settings = currentSettings()) {
        return runIn(window_, keyword, pageCount, std::move(settings));
    }

    RunEnd runIn(FakeWindow& window, const std::string& keyword, const std::string& pageCount,
                 CollectionSettings settings) {
        window.keyword = Sys(keyword);
        window.pageCount = pageCount;
        const RunOutcome outcome = test_support::RunInWindow(window, std::move(settings));
        cause_ = outcome.cause;
        return outcome.end;
    }

    // The rows today's reading makes of the first count results: the landing address the mu
    // or the link gives, and its host with port.
    static std::vector<ResultRow> CurrentRows(const std::string& keyword, int count) {
        std::vector<ResultRow> rows;
        for (int i = 0; i < count; ++i) {
            const sim::ExpectedEntry entry = simulator().catalog().entry(keyword, i);
            rows.push_back({.id = std::to_string(i + 1),
                            .title = Sys(sim::CurrentLayoutTitle(entry)),
                            .landingUrl = Sys(entry.landingUrl),
                            .domain = serp::HostWithPort(Sys(entry.landingUrl))});
        }
        return rows;
    }

    // The redirect links of the first count results whose mu cannot stand for the address.
    static std::set<std::string> LinksToAsk(const std::string& keyword, int count) {
        std::set<std::string> links;
        for (int i = 0; i < count; ++i) {
            const sim::ExpectedEntry entry = simulator().catalog().entry(keyword, i);
            if (!serp::IsUsableLandingAddress(sim::CurrentLayoutMu(entry))) {
                links.insert(entry.redirectLink.substr(simulator().baseUrl().size()));
            }
        }
        return links;
    }

    std::vector<sim::RecordedRequest> requestsTo(std::string_view path) const {
        std::vector<sim::RecordedRequest> matching;
        for (const auto& request : simulator().requests()) {
            if (sim::TargetPath(request.target) == path) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    FakeWindow window_;
    serp::RunEndCause cause_;

  private:
};

TEST_F(CurrentRunTest, RowsAreTheCatalogsAndMuSavesTheLinkRequest) {
    const std::string keyword = sim::ResultsKeyword(25);
    EXPECT_EQ(runFor(keyword, "10"), RunEnd::kStopped);

    EXPECT_EQ(window_.results.rows(), CurrentRows(keyword, 25));
    EXPECT_EQ(window_.windowCaption,
              Sys("Tavrinel V1.5.1  " + simulator().catalog().resultCountText(keyword)));
    // The third page has no next-page link: the last page, not the three-line message.
    EXPECT_EQ(window_.pageFeedbacks, (std::vector<std::int32_t>{1, 2, 0}));
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：2 已到最后一页"));
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
    EXPECT_EQ(cause_.cause, serp::EndCause::kNone);

    std::set<std::string> asked;
    for (const auto& request : requestsTo("/link")) {
        asked.insert(request.target);
    }
    EXPECT_EQ(asked, LinksToAsk(keyword, 25));
    EXPECT_EQ(requestsTo("/link").size(), asked.size()) << "each link asked once";
}

TEST_F(CurrentRunTest, RequestsLookLikeABrowsers) {
    runFor(sim::ResultsKeyword(25), "2");
    const auto all = simulator().requests();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(sim::TargetPath(all.front().target), "/") << "the site root before the search";

    const auto pages = requestsTo("/s");
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        EXPECT_EQ(page.version, "HTTP/1.1");
        EXPECT_EQ(page.header("User-Agent"), net::kBrowserUserAgent);
        EXPECT_EQ(page.header("Accept-Language"), "zh-CN,zh;q=0.9");
        EXPECT_TRUE(page.header("Accept").starts_with("text/html"));
        EXPECT_FALSE(page.header("Accept-Encoding").empty());
    }
    EXPECT_FALSE(pages[0].hasHeader("Referer"));
    EXPECT_EQ(pages[1].header("Referer"), simulator().baseUrl() + pages[0].target);

    const auto links = requestsTo("/link");
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front().header("User-Agent"), net::kBrowserUserAgent);
    EXPECT_EQ(links.front().header("Referer"), simulator().baseUrl() + pages[0].target);
}

// Today's profile asks no page past its count, ahead or after, fresh or resumed; the counter
// still ends on the next link's number, as the classic loop leaves it.
TEST_F(CurrentRunTest, StopsAtItsPageCountWithoutAskingThePageAfter) {
    const std::string keyword = "Morvesk";  // ten pages
    const std::string pageThree =
        simulator().baseUrl() + simulator().catalog().pagerLink(keyword, 20);
    struct Case {
        const char* name;
        const char* pageCount;
        int parallel;
        std::string startUrl;
        std::int32_t pagesDone;
        std::vector<std::string> offsetsAsked;  // the pn of each result page asked, "" for none
        std::vector<std::int32_t> feedbacks;
        const char* counter;
    } cases[] = {
        {"two pages", "2", 1, "", 0, {"", "10"}, {1, 2}, "当前页：2"},
        {"two pages, four links at once", "2", 4, "", 0, {"", "10"}, {1, 2}, "当前页：2"},
        {"one page", "1", 1, "", 0, {""}, {1}, "当前页：1"},
        {"resumed for one more page", "3", 4, pageThree, 2, {"20"}, {2, 3}, "当前页：3"},
        {"resumed with its pages done", "2", 1, pageThree, 2, {}, {2}, "当前页：2"},
        {"a count below one", "-1", 1, "", 0, {}, {}, "当前页：0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator().clearRequests();
        FakeWindow window;
        window.keyword = Sys(keyword);
        window.pageCount = c.pageCount;
        CollectionSettings settings = currentSettings();
        settings.parallel = c.parallel;
        EXPECT_EQ(test_support::RunInWindow(window, settings,
                                            {.startUrl = c.startUrl, .pagesDone = c.pagesDone})
                      .end,
                  RunEnd::kPageCountReached);
        std::vector<std::string> offsets;
        for (const auto& request : requestsTo("/s")) {
            offsets.push_back(sim::QueryParameter(request.target, "pn").value_or(""));
        }
        EXPECT_EQ(offsets, c.offsetsAsked);
        EXPECT_EQ(window.results.rowCount(), 10 * static_cast<int>(c.offsetsAsked.size()));
        EXPECT_EQ(window.pageFeedbacks, c.feedbacks);
        EXPECT_EQ(window.pageCounter.caption(), Sys(c.counter));
    }
}

TEST_F(CurrentRunTest, UserAgentOverrideReachesPagesAndLinks) {
    CollectionSettings settings = currentSettings();
    settings.userAgent = "TestAgent/1.0";
    runFor(sim::ResultsKeyword(3), "1", settings);
    for (const auto& request : simulator().requests()) {
        EXPECT_EQ(request.header("User-Agent"), "TestAgent/1.0") << request.target;
    }
}

TEST_F(CurrentRunTest, RepeatedPagesEndTheRunAsTheLastPage) {
    const std::string keyword(sim::kRepeatingPagesKeyword);
    EXPECT_EQ(runFor(keyword, "10"), RunEnd::kStopped);
    EXPECT_EQ(window_.results.rows(), CurrentRows(keyword, 30));
    EXPECT_EQ(window_.pageFeedbacks, (std::vector<std::int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：3 已到最后一页"));
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
}

// Keeps what a run hands its recorder.
class KeepingRecorder final : public PageRecorder {
  public:
    bool pageDone(int, std::span<const ResultRow>, std::span<const std::string> keys,
                  std::string_view next, bool) override {
        seen.insert(seen.end(), keys.begin(), keys.end());
        nextUrl = next;
        return true;
    }
    bool keywordEnded(KeywordEnd, std::string_view) override { return true; }
    std::string error() const override { return {}; }

    std::vector<std::string> seen;
    std::string nextUrl;
};

TEST_F(CurrentRunTest, AResumedKeywordKnowsTheResultsOfItsEarlierPages) {
    const std::string keyword(sim::kRepeatingPagesKeyword);
    KeepingRecorder recorder;
    window_.keyword = Sys(keyword);
    window_.pageCount = "3";
    ASSERT_EQ(
        test_support::RunInWindow(window_, currentSettings(), {.ports = {.recorder = &recorder}})
            .end,
        RunEnd::kPageCountReached);
    ASSERT_EQ(window_.results.rowCount(), 30);
    ASSERT_FALSE(recorder.nextUrl.empty());

    // Resumed from page 4, the engine's repeat of page 3: without what pages 1 to 3 held, its
    // ten results would be taken for new ones.
    FakeWindow resumed;
    resumed.keyword = Sys(keyword);
    resumed.pageCount = "10";
    EXPECT_EQ(test_support::RunInWindow(
                  resumed, currentSettings(),
                  {.startUrl = recorder.nextUrl, .pagesDone = 3, .seenBefore = recorder.seen})
                  .end,
              RunEnd::kStopped);
    EXPECT_EQ(resumed.results.rowCount(), 0);
    // As the run that was not broken off ends.
    EXPECT_EQ(resumed.pageCounter.caption(), Sys("当前页：3 已到最后一页"));
}

// A mu on the engine's own content hosts is the landing address as it stands: only the results
// written without mu (every third) have their link asked.
TEST_F(CurrentRunTest, MuOnTheEnginesOwnHostsSavesTheLinkRequest) {
    const std::string keyword = sim::WithResultCount(sim::kEngineHostKeyword, 9);
    EXPECT_EQ(runFor(keyword, "1"), RunEnd::kStopped);
    EXPECT_EQ(window_.results.rows(), CurrentRows(keyword, 9));
    EXPECT_EQ(window_.results.rows()[0].domain, "mbd.baidu.com");
    std::vector<std::string> asked;
    for (const auto& request : requestsTo("/link")) {
        asked.push_back(request.target);
    }
    const auto linkOf = [&](int index) {
        return simulator()
            .catalog()
            .entry(keyword, index)
            .redirectLink.substr(simulator().baseUrl().size());
    };
    EXPECT_EQ(asked, (std::vector<std::string>{linkOf(2), linkOf(5), linkOf(8)}));
}

TEST_F(CurrentRunTest, LinkAnsweringWithAScriptPageGivesItsAddress) {
    const std::string keyword = sim::WithResultCount(sim::kScriptLinkKeyword, 9);
    runFor(keyword, "1");
    EXPECT_EQ(window_.results.rows(), CurrentRows(keyword, 9));
    EXPECT_FALSE(requestsTo("/link").empty());
}

TEST_F(CurrentRunTest, EveryEarlyEndHasItsCauseAndFourthLine) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / "tavrinel-current-run-cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    struct Case {
        const char* name;
        std::string keyword;
        std::string searchTemplate;  // the simulator's own when empty
        serp::EndCause cause;
        const char* reason;
    } cases[] = {
        {"captcha redirect", std::string(sim::kCaptchaRedirectKeyword), "",
         serp::EndCause::kVerification, "百度安全验证"},
        {"check page in place of results", std::string(sim::kVerificationKeyword), "",
         serp::EndCause::kVerification, "百度安全验证"},
        {"nothing found", std::string(sim::kNoResultsKeyword), "", serp::EndCause::kNoResults,
         "无搜索结果"},
        {"a count over the engine's cards only", std::string(sim::kCardsOnlyKeyword), "",
         serp::EndCause::kNoResults, "无搜索结果"},
        {"server error", std::string(sim::kServerErrorKeyword), "", serp::EndCause::kHttp,
         "HTTP 错误"},
        {"no connection", "Morvesk", "http://127.0.0.1:1/s?wd={关键字}", serp::EndCause::kNetwork,
         "网络故障"},
        {"a page in neither layout", "Morvesk", simulator().baseUrl() + "/?wd={关键字}",
         serp::EndCause::kUnrecognised, "无法识别的页面"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        CollectionSettings settings = currentSettings();
        if (!c.searchTemplate.empty()) {
            settings.searchUrlTemplate = Sys(c.searchTemplate);
        }
        EXPECT_EQ(runIn(window, c.keyword, "10", settings), RunEnd::kNoPagerLink);
        EXPECT_EQ(cause_.cause, c.cause);
        EXPECT_EQ(window.results.rowCount(), 0);
        EXPECT_EQ(window.windowCaption, Sys("Tavrinel V1.5.1  "));
        EXPECT_EQ(window.messages,
                  (std::vector<text::Text>{
                      Sys(std::string("1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n"
                                      "原因：") +
                          c.reason),
                      Sys("采集已停止")}));
        if (c.cause == serp::EndCause::kUnrecognised) {
            EXPECT_TRUE(cause_.detail.starts_with((cache / "tavrinel").string()));
            EXPECT_TRUE(std::filesystem::exists(cause_.detail));
        }
    }
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache);
}

// The legacy pages' results sit in "result c-container" blocks as well: today's reading takes
// them, with the titles as shown and host-with-port domains.
TEST_F(CurrentRunTest, LegacyLayoutIsReadAsWell) {
    sim::SearchSimulator legacy;  // classic layout
    legacy.start();
    CollectionSettings settings =
        SettingsFromUtf8(legacy.searchUrlTemplate(), legacy.siteRoot(), serp::Profile::kClassic);
    settings.profile = serp::Profile::kCurrent;
    const std::string keyword = sim::ResultsKeyword(25);
    EXPECT_EQ(runFor(keyword, "10", settings), RunEnd::kStopped);
    EXPECT_EQ(window_.results.rows(), CurrentRows(keyword, 25));
}

TEST_F(CurrentRunTest, ClassicKeepsItsMessageAndNamesTheCause) {
    sim::SearchSimulator legacy;
    legacy.start();
    CollectionSettings settings =
        SettingsFromUtf8(legacy.searchUrlTemplate(), legacy.siteRoot(), serp::Profile::kClassic);
    ASSERT_EQ(settings.profile, serp::Profile::kClassic);
    settings.userAgent = "TestAgent/1.0";
    EXPECT_EQ(runFor(std::string(sim::kVerificationKeyword), "10", settings), RunEnd::kNoPagerLink);
    EXPECT_EQ(cause_.cause, serp::EndCause::kVerification);
    EXPECT_EQ(window_.messages,
              (std::vector<text::Text>{Sys("1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！"),
                                       Sys("采集已停止")}));
    const auto requests = legacy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].header("User-Agent"), "TestAgent/1.0");
}

}  // namespace
}  // namespace tavrinel::run
