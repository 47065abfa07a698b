#include "run/request_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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

}  // namespace
}  // namespace tavrinel::run
