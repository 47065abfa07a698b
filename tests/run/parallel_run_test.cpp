// Runs with several link requests at once against the simulator: whatever N, the same rows in
// the same order, the same pages requested and the same ending as one request at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ui_texts.h"
#include "run/keyword_run.h"
#include "run/request_pacer.h"
#include "serp/profile.h"
#include "sim/page_layout.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "support/case_name.h"
#include "support/fake_window.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"

namespace tavrinel::run {
namespace {

using test_support::FakeWindow;
using test_support::SimulatorTest;
using test_support::Sys;

// Everything a run leaves behind that N must not change.
struct RunTrace {
    RunEnd end = RunEnd::kNoPlaceholder;
    std::vector<ResultRow> rows;
    std::vector<std::int32_t> pageFeedbacks;
    std::vector<text::Text> messages;
    text::Text windowCaption;
    text::Text pageCounter;
    std::vector<std::string> pageTargets;  // result pages requested, in order
    std::vector<std::string> linkTargets;  // redirect links requested, sorted
};

struct EndCase {
    std::string name;
    std::string keyword;
    std::string pageCount;
    int stopAfterRow = -1;  // the user's stop click once this row is complete; -1 never
};

// One run of the case against engine with the given settings and N, and what it left.
RunTrace TraceRun(sim::SearchSimulator& engine, CollectionSettings runSettings, const EndCase& run,
                  int parallel) {
    engine.clearRequests();
    FakeWindow window;
    window.keyword = Sys(run.keyword);
    window.pageCount = run.pageCount;
    window.results.afterRowFilled = [&window, &run](int row) {
        if (row == run.stopAfterRow) {
            window.clickStop();
        }
    };
    runSettings.parallel = parallel;
    RunTrace trace;
    trace.end = test_support::RunInWindow(window, runSettings).end;
    trace.rows = window.results.rows();
    trace.pageFeedbacks = window.pageFeedbacks;
    trace.messages = window.messages;
    trace.windowCaption = window.windowCaption;
    trace.pageCounter = window.pageCounter.caption();
    for (const auto& request : engine.requests()) {
        (sim::TargetPath(request.target) == "/s" ? trace.pageTargets : trace.linkTargets)
            .push_back(request.target);
    }
    std::sort(trace.linkTargets.begin(), trace.linkTargets.end());
    return trace;
}

// Runs the case with one request at a time, then with 4 and 8 at once: the same trace.
void ExpectEveryNLeavesTheSame(sim::SearchSimulator& engine, const CollectionSettings& settings,
                               const EndCase& run) {
    const RunTrace reference = TraceRun(engine, settings, run, 1);
    ASSERT_FALSE(reference.pageTargets.empty());
    for (const int parallel : {4, 8}) {
        SCOPED_TRACE("parallel " + std::to_string(parallel));
        const RunTrace trace = TraceRun(engine, settings, run, parallel);
        EXPECT_EQ(trace.end, reference.end);
        EXPECT_EQ(trace.rows, reference.rows);
        EXPECT_EQ(trace.pageFeedbacks, reference.pageFeedbacks);
        EXPECT_EQ(trace.messages, reference.messages);
        EXPECT_EQ(trace.windowCaption, reference.windowCaption);
        EXPECT_EQ(trace.pageCounter, reference.pageCounter);
        EXPECT_EQ(trace.pageTargets, reference.pageTargets);
        EXPECT_EQ(trace.linkTargets, reference.linkTargets);
    }
}

class ParallelRunTest : public SimulatorTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ParallelRunTest, EveryNLeavesWhatOneRequestAtATimeLeaves) {
    ExpectEveryNLeavesTheSame(simulator(), settings(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    WaysARunEnds, ParallelRunTest,
    testing::Values(EndCase{"PageCountReached", "Morvesk", "3"},
                    EndCase{"LastPage", sim::ResultsKeyword(25), "10"},
                    EndCase{"StopDuringAPage", "Morvesk", "10", 13},
                    EndCase{"StopOnTheLastRowOfAPage", "Morvesk", "10", 9},
                    EndCase{"NoPagerLink", sim::WithResultCount(sim::kBrokenBodyKeyword, 30), "10"},
                    EndCase{"Verification", std::string(sim::kVerificationKeyword), "10"},
                    EndCase{"LinksWithoutLocation",
                            sim::WithResultCount(sim::kNoLocationKeyword, 12), "10"},
                    EndCase{"PageCountBelowOne", "Morvesk", "0"}),
    test_support::CaseName());

// The same in today's profile against today's layout: a usable mu fills its row at once, the
// other links are asked several at a time.
class CurrentParallelRunTest : public test_support::CurrentSimulatorTest,
                               public testing::WithParamInterface<EndCase> {};

TEST_P(CurrentParallelRunTest, EveryNLeavesWhatOneRequestAtATimeLeaves) {
    ExpectEveryNLeavesTheSame(simulator(), settings(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    WaysARunEnds, CurrentParallelRunTest,
    testing::Values(EndCase{"PageCountReached", "Morvesk", "3"},
                    EndCase{"LastPage", sim::ResultsKeyword(25), "10"},
                    EndCase{"StopDuringAPage", "Morvesk", "10", 13},
                    EndCase{"RepeatedPages", std::string(sim::kRepeatingPagesKeyword), "10"},
                    EndCase{"LinksAnsweringWithAPage", std::string(sim::kScriptLinkKeyword), "2"},
                    EndCase{"Verification", std::string(sim::kCaptchaRedirectKeyword), "10"}),
    test_support::CaseName());

// With several requests at once the next result page is asked while the page's links are still
// being answered, in either profile: one request at a time asks it only after the last answer.
class PageAheadTest : public testing::TestWithParam<serp::Profile> {};

TEST_P(PageAheadTest, NextPageIsAskedBeforeTheLastLinkOfThePageIsAnswered) {
    constexpr std::chrono::milliseconds kLatency{100};
    const bool current = GetParam() == serp::Profile::kCurrent;
    sim::SearchSimulator engine(sim::SimulatorOptions{
        .latency = kLatency,
        .layout = current ? sim::PageLayout::kCurrent : sim::PageLayout::kClassic});
    engine.start();
    CollectionSettings runSettings =
        SettingsFromUtf8(engine.searchUrlTemplate(), engine.siteRoot(), serp::Profile::kClassic);
    runSettings.profile = GetParam();
    const EndCase run{"TwoPages", "Morvesk", "2"};

    // The links of page 1: the requests between the first two result pages of a run that asks
    // one at a time.
    TraceRun(engine, runSettings, run, 1);
    std::vector<std::string> firstPageLinks;
    int pagesSeen = 0;
    for (const auto& request : engine.requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            ++pagesSeen;
        } else if (pagesSeen == 1) {
            firstPageLinks.push_back(request.target);
        }
    }
    ASSERT_FALSE(firstPageLinks.empty());

    const RunTrace trace = TraceRun(engine, runSettings, run, 4);
    ASSERT_EQ(trace.rows.size(), 20U);
    std::vector<std::chrono::steady_clock::time_point> pageArrivals;
    std::chrono::steady_clock::time_point lastLinkArrival{};
    for (const auto& request : engine.requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            pageArrivals.push_back(request.receivedAt);
        } else if (std::find(firstPageLinks.begin(), firstPageLinks.end(), request.target) !=
                   firstPageLinks.end()) {
            lastLinkArrival = std::max(lastLinkArrival, request.receivedAt);
        }
    }
    // The classic loop also fetches the page after the last, for its page counter.
    ASSERT_EQ(pageArrivals.size(), current ? 2U : 3U);
    // Page 2 arrives before the last link of page 1 has had its answer.
    EXPECT_LT(pageArrivals[1], lastLinkArrival + kLatency);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PageAheadTest,
                         testing::Values(serp::Profile::kClassic, serp::Profile::kCurrent),
                         [](const testing::TestParamInfo<serp::Profile>& row) {
                             return std::string(serp::ProfileName(row.param));
                         });

class ParallelRunDetailTest : public SimulatorTest {};

TEST_F(ParallelRunDetailTest, PageRowsStandWithTheirIdsBeforeAnyIsFilled) {
    FakeWindow window;
    window.keyword = Sys("Morvesk");
    window.pageCount = "1";
    std::vector<int> rowsAtFirstFill;
    window.results.afterRowFilled = [&](int) {
        if (rowsAtFirstFill.empty()) {
            rowsAtFirstFill.push_back(window.results.rowCount());
            for (int row = 0; row < window.results.rowCount(); ++row) {
                rowsAtFirstFill.push_back(std::stoi(window.results.cell(row, 0)));
            }
        }
    };
    CollectionSettings runSettings = settings();
    runSettings.parallel = 8;
    test_support::RunInWindow(window, runSettings);
    EXPECT_EQ(rowsAtFirstFill, (std::vector<int>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(window.results.rows(),
              test_support::ServedRows(simulator().catalog(), "Morvesk", 10));
}

// Lets a request start only when the last start is at least spacing ago; counts the starts.
class SpacingPacer : public RequestPacer {
  public:
    explicit SpacingPacer(std::chrono::milliseconds spacing) : spacing_(spacing) {}
    std::chrono::milliseconds delayBeforeNext() override {
        if (starts_.empty()) {
            return std::chrono::milliseconds{0};
        }
        const auto since = std::chrono::steady_clock::now() - starts_.back();
        return std::max(std::chrono::milliseconds{0},
                        spacing_ - std::chrono::duration_cast<std::chrono::milliseconds>(since));
    }
    void requestStarted() override { starts_.push_back(std::chrono::steady_clock::now()); }

    std::vector<std::chrono::steady_clock::time_point> starts_;

  private:
    std::chrono::milliseconds spacing_;
};

TEST_F(ParallelRunDetailTest, PacerSpacesEveryStartWhateverN) {
    constexpr std::chrono::milliseconds kSpacing{30};
    const auto shared = std::make_shared<SpacingPacer>(kSpacing);
    SpacingPacer& pacer = *shared;
    FakeWindow window;
    window.keyword = Sys("Morvesk");
    window.pageCount = "2";
    CollectionSettings runSettings = settings();
    runSettings.parallel = 8;
    runSettings.pacer = shared;
    test_support::RunInWindow(window, runSettings);
    EXPECT_EQ(window.results.rowCount(), 20);
    // The first page, twenty links and the two pages fetched while links resolved.
    ASSERT_EQ(pacer.starts_.size(), 23u);
    for (std::size_t i = 1; i < pacer.starts_.size(); ++i) {
        EXPECT_GE(pacer.starts_[i] - pacer.starts_[i - 1], kSpacing) << "start " << i;
    }
}

}  // namespace
}  // namespace tavrinel::run
