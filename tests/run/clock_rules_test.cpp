// The rules of pacing and cool-downs on a clock moved by hand: what they wait, in which order,
// and that an interrupt ends a wait without a start, all without sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "run/clock.h"
#include "run/random_delay_pacer.h"
#include "run/request_pacer.h"
#include "run/verification_backoff.h"

namespace tavrinel::run {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

std::vector<double> InSeconds(const std::vector<Clock::Duration>& waits) {
    std::vector<double> seconds;
    for (const auto wait : waits) {
        seconds.push_back(Seconds(wait).count());
    }
    return seconds;
}

TEST(BackoffOnAClock, EachCoolDownDoublesUntilTheRetriesAreUsedAndAnAnswerStartsOver) {
    ManualClock clock;
    std::vector<std::string> notices;
    VerificationBackoff backoff(
        {.cooldownSeconds = 300, .retries = 3}, nullptr,
        [&](const std::string& line) { notices.push_back(line); }, clock);
    EXPECT_TRUE(backoff.waitBeforeAskingAgain("page 2"));
    EXPECT_TRUE(backoff.waitBeforeAskingAgain("page 2"));
    EXPECT_TRUE(backoff.waitBeforeAskingAgain("page 2"));
    EXPECT_FALSE(backoff.waitBeforeAskingAgain("page 2")) << "every retry used";
    backoff.pageAnswered();
    EXPECT_TRUE(backoff.waitBeforeAskingAgain("page 3"));
    EXPECT_EQ(InSeconds(clock.waits()), (std::vector<double>{300, 600, 1200, 300}));
    ASSERT_EQ(notices.size(), 4U);
    EXPECT_NE(notices[1].find("waiting 600 s"), std::string::npos) << notices[1];
}

TEST(BackoffOnAClock, AnInterruptEndsTheCoolDownWithoutWaiting) {
    ManualClock clock;
    std::atomic<bool> interrupt{true};
    VerificationBackoff backoff({.cooldownSeconds = 600, .retries = 3}, &interrupt, {}, clock);
    EXPECT_FALSE(backoff.waitBeforeAskingAgain("page 1"));
    EXPECT_TRUE(clock.waits().empty());
}

// Request starts are spaced by a draw from the range, measured from the start before; the
// first starts at once.
TEST(PacingOnAClock, StartsAreSpacedWithinTheRangeAndTheFirstIsAtOnce) {
    ManualClock clock;
    RandomDelayPacer pacer({2, 5}, 20261213, clock);
    std::vector<Clock::TimePoint> starts;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(WaitForTurn(&pacer, nullptr, clock));
        starts.push_back(clock.now());
    }
    EXPECT_EQ(clock.waits().size(), 199U);
    double shortest = 1e9;
    double longest = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double gap = Seconds(starts[i] - starts[i - 1]).count();
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    EXPECT_GE(shortest, 2.0);
    EXPECT_LE(longest, 5.001);  // rounded up to the millisecond
    EXPECT_LT(shortest, 2.5) << "the draws cover the range";
    EXPECT_GT(longest, 4.5);
}

TEST(PacingOnAClock, AnInterruptedWaitRecordsNoStart) {
    ManualClock clock;
    RandomDelayPacer pacer({10, 10}, 1, clock);
    ASSERT_TRUE(WaitForTurn(&pacer, nullptr, clock));
    std::atomic<bool> interrupt{true};
    EXPECT_FALSE(WaitForTurn(&pacer, &interrupt, clock));
    EXPECT_TRUE(clock.waits().empty());
    // The next request still waits the whole delay from the first start.
    EXPECT_EQ(pacer.delayBeforeNext(), 10s);
}

}  // namespace
}  // namespace tavrinel::run
