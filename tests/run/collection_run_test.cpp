#include "run/keyword_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/run_notes.h"
#include "frontend/run_presenter.h"
#include "frontend/ui_texts.h"
#include "run/page_recorder.h"
#include "serp/profile.h"
#include "sim/page_layout.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "support/fake_window.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"
#include "text/url_encode.h"

namespace tavrinel::run {
namespace {

using test_support::FakeWindow;
using test_support::ServedRows;
using test_support::SimulatorTest;
using test_support::Sys;

class CollectionRunTest : public SimulatorTest {
  protected:
    // Runs as the start click would: the button already reads "停止".
    RunEnd runFor(const std::string& keywordUtf8, const std::string& pageCount,
                  CollectionSettings runSettings = settings()) {
        window_.keyword = Sys(keywordUtf8);
        window_.pageCount = pageCount;
        return test_support::RunInWindow(window_, std::move(runSettings)).end;
    }

    std::vector<ResultRow> rows() const { return window_.results.rows(); }
    int rowCount() const { return window_.results.rowCount(); }

    FakeWindow window_;
};

TEST_F(CollectionRunTest, WalksEveryPageUntilTheLastOne) {
    const std::string keyword = sim::ResultsKeyword(25);  // three pages, the last one short
    EXPECT_EQ(runFor(keyword, "10"), RunEnd::kStopped);

    EXPECT_EQ(rows(), ServedRows(simulator().catalog(), keyword, 25));
    EXPECT_EQ(window_.windowCaption,
              Sys("Tavrinel V1.5.1  " + simulator().catalog().resultCountText(keyword)));
    EXPECT_EQ(window_.pageFeedbacks, (std::vector<std::int32_t>{1, 2, 1}));
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：2 已到最后一页"));
    EXPECT_EQ(window_.startButton, frontend::ui::StartCaption());
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
}

TEST_F(CollectionRunTest, PageCountReachedFetchesOneMorePageWithoutParsingIt) {
    const std::string keyword = "Morvesk";
    EXPECT_EQ(runFor(keyword, "2"), RunEnd::kPageCountReached);
    EXPECT_EQ(rows(), ServedRows(simulator().catalog(), keyword, 20));
    EXPECT_EQ(pageRequests(), 3u);  // page count plus one
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：2"));
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
}

TEST_F(CollectionRunTest, TemplateWithoutPlaceholderRequestsNothing) {
    CollectionSettings noPlaceholder = settings();
    noPlaceholder.searchUrlTemplate = Sys(simulator().baseUrl() + "/s?wd=fixed");
    EXPECT_EQ(runFor("Morvesk", "10", noPlaceholder), RunEnd::kNoPlaceholder);
    EXPECT_EQ(simulator().requestCount(), 0u);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(window_.startButton, frontend::ui::StartCaption());
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
}

TEST_F(CollectionRunTest, PageCountBelowOneFetchesOnlyTheFirstPage) {
    EXPECT_EQ(runFor("Morvesk", "-5"), RunEnd::kPageCountReached);
    EXPECT_EQ(simulator().requestCount(), 1u);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(window_.windowCaption, "");
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("采集已停止")});
}

TEST_F(CollectionRunTest, PageWithoutPagerLinkEndsWithTheThreeLineMessage) {
    EXPECT_EQ(runFor(std::string(sim::kVerificationKeyword), "10"), RunEnd::kNoPagerLink);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(window_.windowCaption, Sys("Tavrinel V1.5.1  "));
    EXPECT_EQ(window_.messages,
              (std::vector<text::Text>{Sys("1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！"),
                                       Sys("采集已停止")}));
}

TEST_F(CollectionRunTest, UnreachableEngineEndsLikeAPageWithoutPager) {
    CollectionSettings nowhere = settings();
    nowhere.searchUrlTemplate = Sys("http://127.0.0.1:1/s?wd={关键字}");
    EXPECT_EQ(runFor("Morvesk", "10", nowhere), RunEnd::kNoPagerLink);
    EXPECT_EQ(window_.windowCaption, Sys("Tavrinel V1.5.1  "));
    EXPECT_EQ(window_.messages.size(), 2u);
}

TEST_F(CollectionRunTest, BrokenAndErrorPagesAreParsedForWhatTheyHold) {
    // A page cut off mid-body keeps the entries that arrived, then has no pager link.
    EXPECT_EQ(runFor(std::string(sim::kBrokenBodyKeyword), "10"), RunEnd::kNoPagerLink);
    EXPECT_GT(rowCount(), 0);
    EXPECT_LT(rowCount(), 10);

    // A 404 answer's body is an ordinary result page.
    FakeWindow fresh;
    fresh.keyword = Sys(sim::WithResultCount(sim::kNotFoundKeyword, 3));
    fresh.pageCount = "10";
    test_support::RunInWindow(fresh, settings());
    EXPECT_EQ(fresh.results.rowCount(), 3);
}

TEST_F(CollectionRunTest, StopDuringAPageFinishesThePageAndFetchesTheNextUnparsed) {
    window_.results.afterRowFilled = [this](int row) {
        if (row == 2) {
            window_.clickStop();
        }
    };
    EXPECT_EQ(runFor("Morvesk", "10"), RunEnd::kStopped);
    EXPECT_EQ(rowCount(), 10);      // the rest of page 1 was still resolved
    EXPECT_EQ(pageRequests(), 2u);  // page 2 fetched, never parsed
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：1"));
}

TEST_F(CollectionRunTest, SecondRunNumbersOnFromTheRowsPresent) {
    for (int i = 0; i < 23; ++i) {
        window_.results.appendRow(std::to_string(i + 1));
    }
    window_.pageCounter.report(10);  // left by an earlier ten-page run
    const std::string keyword = sim::ResultsKeyword(5);
    EXPECT_EQ(runFor(keyword, "10"), RunEnd::kNoPagerLink);  // one page, no pager at all
    const std::vector<ResultRow> all = rows();
    ASSERT_EQ(all.size(), 28u);
    EXPECT_EQ(std::vector<ResultRow>(all.begin() + 23, all.end()),
              ServedRows(simulator().catalog(), keyword, 5, 24));
}

TEST_F(CollectionRunTest, CounterStartsAtZeroForEachRun) {
    window_.pageCounter.report(10);
    window_.pageCounter.report(10);  // "当前页：10 已到最后一页", left by an earlier run
    EXPECT_EQ(runFor("Morvesk", "1"), RunEnd::kPageCountReached);
    EXPECT_EQ(window_.pageCounter.caption(), Sys("当前页：1"));
}

TEST_F(CollectionRunTest, OddOffsetReportsTruncatedPageNumber) {
    EXPECT_EQ(runFor(std::string(sim::kOddOffsetKeyword), "1"), RunEnd::kPageCountReached);
    EXPECT_EQ(window_.pageFeedbacks, std::vector<std::int32_t>{2});  // "&pn=25" reports 2
}

TEST_F(CollectionRunTest, EntityPagerLinksEndTheRunAsTheLastPage) {
    EXPECT_EQ(runFor(std::string(sim::kEntityPagerKeyword), "10"), RunEnd::kStopped);
    EXPECT_EQ(window_.pageFeedbacks, std::vector<std::int32_t>{0});
    EXPECT_EQ(rowCount(), 10);
}

// Keeps what a run hands its recorder, and how many messages the window had shown by then.
class OrderedRecorder final : public PageRecorder {
  public:
    explicit OrderedRecorder(const FakeWindow& window) : window_(window) {}
    bool pageDone(int pageNumber, std::span<const ResultRow> rows, std::span<const std::string>,
                  std::string_view next, bool lastPage) override {
        pages.push_back(
            {pageNumber, rows.size(), std::string(next), lastPage, window_.messages.size()});
        return true;
    }
    bool keywordEnded(KeywordEnd end, std::string_view cause) override {
        endedAs = end;
        endCause = cause;
        return true;
    }
    std::string error() const override { return {}; }

    struct Page {
        int number;
        std::size_t rows;
        std::string nextUrl;
        bool last;
        std::size_t messagesBefore;
        friend bool operator==(const Page&, const Page&) = default;
    };
    std::vector<Page> pages;
    std::optional<KeywordEnd> endedAs;
    std::string endCause;

  private:
    const FakeWindow& window_;
};

// A next-page link away from the site, with a line feed in it: the page's rows are recorded as
// the keyword's last page of the run before the message, which names the link on one line; the
// keyword ends failed, naming why. In both profiles, each on its own layout.
TEST(ForeignNextPage, PageIsRecordedAndTheLinkNamedOnOneLine) {
    for (const serp::Profile profile : {serp::Profile::kClassic, serp::Profile::kCurrent}) {
        SCOPED_TRACE(std::string(serp::ProfileName(profile)));
        sim::SearchSimulator engine(sim::SimulatorOptions{
            .layout = profile == serp::Profile::kCurrent ? sim::PageLayout::kCurrent
                                                         : sim::PageLayout::kClassic});
        engine.start();
        CollectionSettings settings = SettingsFromUtf8(engine.searchUrlTemplate(),
                                                       engine.siteRoot(), serp::Profile::kClassic);
        settings.profile = profile;
        const std::string keyword(sim::kForeignPagerKeyword);
        FakeWindow window;
        window.keyword = Sys(keyword);
        window.pageCount = "3";
        OrderedRecorder recorder(window);
        EXPECT_EQ(
            test_support::RunInWindow(window, settings, {.ports = {.recorder = &recorder}}).end,
            RunEnd::kForeignNextPage);

        EXPECT_EQ(window.results.rowCount(), 10);
        EXPECT_EQ(recorder.pages, (std::vector<OrderedRecorder::Page>{{1, 10, "", true, 0}}));
        EXPECT_EQ(recorder.endedAs, KeywordEnd::kFailed);
        EXPECT_EQ(recorder.endCause, "foreign-next-page");
        const std::string link = engine.catalog().pagerLink(keyword, 10, 1);
        ASSERT_NE(link.find('\n'), std::string::npos);
        ASSERT_EQ(window.messages.size(), 2U);
        std::string shown = engine.siteRoot() + link;
        shown.replace(shown.find('\n'), 1, "\\n");
        EXPECT_EQ(text::SystemToUtf8(window.messages[0]),
                  "下一页地址不在搜索站点上，未请求：" + shown);
        EXPECT_EQ(test_support::PageRequestsOf(engine), 1U);  // the link is never asked
    }
}

TEST(OnOneLine, WritesEveryControlByteAsTheCommandLineDoes) {
    EXPECT_EQ(frontend::ui::OnOneLine("a\nb\r\tc\x1b[2J\x7f\x01\\d"),
              "a\\nb\\r\\tc\\x1b[2J\\x7f\\x01\\d");
    // The system's text holds no control byte inside a character: Chinese stays as it was.
    const text::Text chinese = Sys("下一页\\“引号”");
    EXPECT_EQ(frontend::ui::OnOneLine(chinese), chinese);
}

TEST_F(CollectionRunTest, KeywordIsEncodedIntoEveryPlaceholder) {
    CollectionSettings twice = settings();
    twice.searchUrlTemplate = Sys(simulator().baseUrl() + "/s?wd={关键字}&ie=utf-8&q={关键字}");
    runFor("中 a_b", "-1", twice);
    ASSERT_EQ(simulator().requestCount(), 1u);
    EXPECT_EQ(simulator().requests()[0].target,
              "/s?wd=%E4%B8%AD%20a%5Fb&ie=utf-8&q=%E4%B8%AD%20a%5Fb");
}

TEST_F(CollectionRunTest, ActivityCoversThePageLoopOnly) {
    frontend::RunActivity activity;
    frontend::RunPresenter presenter(window_, window_.results, activity.enter());
    EXPECT_TRUE(activity.inPageLoop());  // from the start click on
    KeywordRun(settings()).run({.keyword = "k", .pageCount = -1}, presenter);
    EXPECT_FALSE(activity.inPageLoop());
}

TEST_F(CollectionRunTest, KeepsWhatHappenedToTheLastPageFetched) {
    window_.keyword = Sys("Morvesk");
    window_.pageCount = "1";
    const net::TransferOutcome served =
        test_support::RunInWindow(window_, settings()).lastPageFetch;
    EXPECT_EQ(served.httpStatus, 200);
    EXPECT_TRUE(served.completed());

    // Port 1 on loopback has no listener: the connection is refused.
    window_.keyword = "a";
    const net::TransferOutcome refused =
        test_support::RunInWindow(
            window_, SettingsFromUtf8("http://127.0.0.1:1/s?wd={关键字}", "http://127.0.0.1:1",
                                      serp::Profile::kClassic))
            .lastPageFetch;
    EXPECT_EQ(refused.curlCode, 7);  // curl's "could not connect"
    EXPECT_FALSE(refused.curlMessage.empty());
}

}  // namespace
}  // namespace tavrinel::run
