#include "run/request_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "run/random_delay_pacer.h"
#include "run/watched_pacer.h"

namespace tavrinel::run {
namespace {

// Lets a request start once a fixed time has passed since the last start.
class SpacingPacer : public RequestPacer {
  public:
    explicit SpacingPacer(std::chrono::milliseconds spacing) : spacing_(spacing) {}
    std::chrono::milliseconds delayBeforeNext() override {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            last_ + spacing_ - std::chrono::steady_clock::now());
        return std::max(left, std::chrono::milliseconds{0});
    }
    void requestStarted() override {
        last_ = std::chrono::steady_clock::now();
        ++starts;
    }
    int starts = 0;

  private:
    std::chrono::milliseconds spacing_;
    std::chrono::steady_clock::time_point last_{};
};

TEST(RequestPacer, WaitsItsTurnUnlessInterrupted) {
    EXPECT_TRUE(WaitForTurn(nullptr));
    SpacingPacer pacer(std::chrono::milliseconds{30});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForTurn(&pacer));
    EXPECT_TRUE(WaitForTurn(&pacer));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{30});
    std::atomic<bool> interrupt{true};
    EXPECT_FALSE(WaitForTurn(&pacer, &interrupt));
    EXPECT_EQ(pacer.starts, 2);
}

// What the window shows of a run's pacing: the requests started, and the wait under way
// counting down on the clock until the request starts.
TEST(WatchedPacer, CountsRequestsAndTheWaitLeft) {
    using std::chrono::milliseconds;
    ManualClock clock;
    WatchedPacer unpaced(nullptr, clock);
    EXPECT_EQ(unpaced.delayBeforeNext(), milliseconds{0});
    unpaced.requestStarted();
    EXPECT_EQ(unpaced.requests(), 1);

    WatchedPacer paced(std::make_shared<RandomDelayPacer>(DelayRange{2, 2}, 1, clock), clock);
    EXPECT_EQ(paced.waitLeft(), milliseconds{0});
    ASSERT_TRUE(WaitForTurn(&paced, nullptr, clock));
    EXPECT_EQ(paced.delayBeforeNext(), milliseconds{2000});
    EXPECT_EQ(paced.waitLeft(), milliseconds{2000});
    clock.advance(milliseconds{500});
    EXPECT_EQ(paced.waitLeft(), milliseconds{1500});
    clock.advance(milliseconds{1500});
    ASSERT_TRUE(WaitForTurn(&paced, nullptr, clock));
    EXPECT_EQ(paced.waitLeft(), milliseconds{0});
    EXPECT_EQ(paced.requests(), 2);

    // Through a lens, an identity's own pacer spaces the requests and the watch sees them.
    RandomDelayPacer identityPacer(DelayRange{3, 3}, 1, clock);
    WatchedPacer::Lens lens(unpaced, identityPacer);
    ASSERT_TRUE(WaitForTurn(&lens, nullptr, clock));
    EXPECT_EQ(lens.delayBeforeNext(), milliseconds{3000});
    EXPECT_EQ(unpaced.waitLeft(), milliseconds{3000});
    clock.advance(milliseconds{3000});
    ASSERT_TRUE(WaitForTurn(&lens, nullptr, clock));
    EXPECT_EQ(unpaced.requests(), 3);
    EXPECT_EQ(unpaced.waitLeft(), milliseconds{0});
}

}  // namespace
}  // namespace tavrinel::run
