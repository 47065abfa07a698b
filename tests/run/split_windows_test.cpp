// A keyword past the engine's cap, asked again in time windows: what its recorder keeps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "run/keyword_run.h"
#include "run/page_recorder.h"
#include "sim/current_result_page.h"
#include "sim/search_simulator.h"

namespace tavrinel::run {
namespace {

// An observer that only numbers rows. Each appended row gets the count before the increment as its
// index and the count after it as its label, so the first row is index 0 with label "1"; filled
// rows and the run's end are ignored.
class RowCounter final : public RunObserver {
  public:
    RowSlot rowAppended(const text::Text&, const text::Text&) override {
        return {static_cast<int>(rows), std::to_string(++rows)};
    }
    void rowFilled(const RowSlot&, const ResultRow&) override {}
    void runEnded(const RunOutcome&) override {}
    std::int64_t rows = 0;
};

// A recorder that keeps each page number, every key in order, the latest next-page URL and each
// end reason. It returns true from both calls, so the run never stops on its account.
class NumberingRecorder final : public PageRecorder {
  public:
    bool pageDone(int pageNumber, std::span<const ResultRow>, std::span<const std::string> keys,
                  std::string_view next, bool) override {
        pages.push_back(pageNumber);
        seen.insert(seen.end(), keys.begin(), keys.end());
        nextUrl = next;
        return true;
    }
    bool keywordEnded(KeywordEnd end, std::string_view) override {
        ends.push_back(end);
        return true;
    }
    std::string error() const override { return {}; }

    std::vector<int> pages;
    std::vector<std::string> seen;
    std::string nextUrl;
    std::vector<KeywordEnd> ends;
};

class SplitWindowsTest : public ::testing::Test {
  protected:
    // The simulator must be running before settings() reads its URL template and site root.
    void SetUp() override { simulator_.start(); }

    CollectionSettings settings() const {
        CollectionSettings settings = SettingsFromUtf8(
            simulator_.searchUrlTemplate(), simulator_.siteRoot(), serp::Profile::kCurrent);
        // Splits the whole of 2025 into 60-day windows: 365 days make six full windows and a
        // five-day oldest one, so seven queries, each under the simulator's cap of 30.
        settings.filters.days = ParseTimeRange("2025-01-01..2025-12-31");
        settings.splitDays = 60;
        return settings;
    }
    // Every result of the keyword once, as today's reading tells them apart.
    std::size_t distinctResults() const {
        // Entries sharing a mu collapse into one key, so this count can be below 95, and the row
        // totals are checked against it.
        std::set<std::string> keys;
        for (int index = 0; index < 95; ++index) {
            const sim::ExpectedEntry entry = simulator_.catalog().entry("kw", index);
            const std::string mu = sim::CurrentLayoutMu(entry);
            keys.insert(mu.empty() ? entry.redirectLink : mu);
        }
        return keys.size();
    }

    // The simulator has 95 results but shows at most 30 per query, so only split windows can reach
    // them all.
    sim::SearchSimulator simulator_{
        {.resultCount = 95, .layout = sim::PageLayout::kCurrent, .resultCap = 30}};
};

// Asserts that the pages start at from and that each page is one more than the one before it; the
// ASSERT leaves only this helper.
void ExpectRising(const std::vector<int>& pages, int from) {
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front(), from);
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i], pages[i - 1] + 1) << "page " << i;
    }
}

// Row count equals distinct results, so every window's results are kept and none repeats across
// windows. Page numbers keep rising across window boundaries instead of restarting, and kDone is
// reported once, after the last window.
TEST_F(SplitWindowsTest, PagesOfEveryWindowFollowOnAndTheKeywordEndsOnce) {
    NumberingRecorder recorder;
    RowCounter rows;
    const RunOutcome outcome = KeywordRun(settings(), {.recorder = &recorder})
                                   .run({.keyword = "kw", .pageCount = 20}, rows);
    EXPECT_EQ(outcome.keyword, KeywordEnd::kDone);
    EXPECT_EQ(static_cast<std::size_t>(rows.rows), distinctResults());
    ExpectRising(recorder.pages, 1);
    EXPECT_EQ(recorder.ends, std::vector<KeywordEnd>{KeywordEnd::kDone});
}

// The second run resumes from the first run's next URL, its page count and its seen keys.
TEST_F(SplitWindowsTest, AResumedKeywordNumbersItsWindowsAfterItsKeptPages) {
    NumberingRecorder first;
    RowCounter firstRows;
    KeywordRun(settings(), {.recorder = &first}).run({.keyword = "kw", .pageCount = 2}, firstRows);
    ASSERT_EQ(first.pages, (std::vector<int>{1, 2}));

    NumberingRecorder resumed;
    RowCounter resumedRows;
    KeywordRun(settings(), {.recorder = &resumed})
        .run({.keyword = "kw",
              .pageCount = 20,
              .startUrl = first.nextUrl,
              .pagesDone = 2,
              .seenBefore = first.seen},
             resumedRows);
    // Numbering goes on at 3, and the two row counts add up to the distinct total, so the keys
    // seen before are not recorded twice.
    ExpectRising(resumed.pages, 3);
    EXPECT_EQ(static_cast<std::size_t>(firstRows.rows + resumedRows.rows), distinctResults());
}

}  // namespace
}  // namespace tavrinel::run
