// The small decisions around a run: numbers read from texts, the page-count box, the start
// click and the page counter's feedback.
#include <gtest/gtest.h>

#include "frontend/page_count_text.h"
#include "frontend/page_counter.h"
#include "frontend/start_stop.h"
#include "support/fake_window.h"
#include "text/text_to_int.h"

namespace tavrinel::frontend {
namespace {

using test_support::Sys;

TEST(TextToInt, ReadsLeadingSignedDigits) {
    struct Case {
        const char* text;  // UTF-8
        std::int32_t value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {" \t\r\n\v\f-17x", -17},
        {"+8", 8},
        {"12abc34", 12},
        {"- 5", 0},
        {"２５", 25},      // full-width digits fold
        {"　－３", -3},    // full-width space and minus fold
        {"当前页：7", 0},  // no leading digits
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},  // clamped, not undefined
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::TextToInt(Sys(c.text)), c.value);
    }
}

TEST(NormalizePageCountText, ReadsSixtyFourBitsAndClampsToThirtyTwo) {
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"10", "10"},
        {"0", ""},
        {"", ""},
        {"abc", ""},
        {"12abc", "12"},
        {"007", "7"},
        {"-5", "-5"},
        {"-0", ""},
        {"99999999999", "2147483647"},
        {"-99999999999", "-2147483648"},
        {"  42", "42"},
        {"+3", "3"},
        {"1-2", "1"},
        {"99999999999999999999999", "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(NormalizePageCountText(c.typed), c.shown);
    }
}

TEST(DecideStartStop, ChecksInputsBeforeTheCaption) {
    const text::Text& start = ui::StartCaption();
    const text::Text& stop = ui::StopCaption();
    struct Case {
        const char* name;
        text::Text keyword, pageCount, caption;
        bool stopping;
        StartStopAction action;
    } cases[] = {
        {"empty keyword wins over empty count", "", "", start, false,
         StartStopAction::kAskForKeyword},
        {"empty keyword also on a stop click", "", "10", stop, false,
         StartStopAction::kAskForKeyword},
        {"empty count", "k", "", start, false, StartStopAction::kAskForPageCount},
        {"negative count asks as zero does", "k", "-5", start, false,
         StartStopAction::kAskForPageCount},
        {"blank keyword is content", " ", "10", start, false, StartStopAction::kStartRun},
        {"stop click", "k", "10", stop, false, StartStopAction::kRequestStop},
        {"start refused while stopping", "k", "10", start, true,
         StartStopAction::kRefuseWhileStopping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideStartStop(c.keyword, c.pageCount, c.caption, c.stopping), c.action);
    }
}

TEST(DecidePageFeedback, OnlyAGrowingNumberIsShown) {
    constexpr std::int32_t kMax = 2147483647;
    struct Case {
        std::int32_t shown;
        std::int32_t reported;
        run::PageFeedback verdict;
    } cases[] = {
        {0, 1, run::PageFeedback::kShowNumber},
        {1, 2, run::PageFeedback::kShowNumber},
        {1, 3, run::PageFeedback::kShowNumber},
        {2, 2, run::PageFeedback::kLastPage},
        {3, 1, run::PageFeedback::kLastPage},
        {0, 0, run::PageFeedback::kLastPage},
        {0, -1, run::PageFeedback::kLastPage},
        {kMax - 1, kMax, run::PageFeedback::kShowNumber},
        {kMax, kMax, run::PageFeedback::kLastPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown) + " then " + std::to_string(c.reported));
        EXPECT_EQ(run::DecidePageFeedback(c.shown, c.reported), c.verdict);
    }
}

TEST(PageCounter, ShowsGrowingNumbersAndMarksTheLastPage) {
    PageCounter counter;
    EXPECT_EQ(counter.caption(), Sys("当前页：0"));
    EXPECT_EQ(counter.report(1), run::PageFeedback::kShowNumber);
    EXPECT_EQ(counter.caption(), Sys("当前页：1"));
    EXPECT_EQ(counter.report(2), run::PageFeedback::kShowNumber);
    EXPECT_EQ(counter.caption(), Sys("当前页：2"));

    EXPECT_EQ(counter.report(2), run::PageFeedback::kLastPage);  // not greater: the last page
    EXPECT_EQ(counter.caption(), Sys("当前页：2 已到最后一页"));
    EXPECT_EQ(counter.shownNumber(), 2);
    // The number kept beside the caption still decides; each verdict appends once more.
    EXPECT_EQ(counter.report(2), run::PageFeedback::kLastPage);
    EXPECT_EQ(counter.caption(), Sys("当前页：2 已到最后一页 已到最后一页"));
    EXPECT_EQ(counter.report(3), run::PageFeedback::kShowNumber);
    EXPECT_EQ(counter.caption(), Sys("当前页：3"));

    counter.reset();
    EXPECT_EQ(counter.caption(), Sys("当前页：0"));
    EXPECT_EQ(counter.report(0), run::PageFeedback::kLastPage);  // page number 0 is the last page
    EXPECT_EQ(counter.caption(), Sys("当前页：0 已到最后一页"));
}

}  // namespace
}  // namespace tavrinel::frontend
