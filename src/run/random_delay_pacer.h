#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <random>

#include "run/clock.h"
#include "run/delay_range.h"
#include "run/request_pacer.h"

namespace tavrinel::run {

// Spaces request starts by a random wait drawn anew, uniformly from a delay range, after each
// start. Safe on several threads at once.
class RandomDelayPacer final : public RequestPacer {
  public:
    explicit RandomDelayPacer(DelayRange range, std::uint32_t seed = std::random_device{}(),
                              Clock& clock = SteadyClock());

    std::chrono::milliseconds delayBeforeNext() override;
    void requestStarted() override;

  private:
    DelayRange range_;
    Clock& clock_;
    std::mutex mutex_;
    std::mt19937 random_;
    std::optional<Clock::TimePoint> nextAllowed_;
};

}  // namespace tavrinel::run
