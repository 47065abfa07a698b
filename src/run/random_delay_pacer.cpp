#include "run/random_delay_pacer.h"

#include <cmath>

namespace tavrinel::run {

RandomDelayPacer::RandomDelayPacer(DelayRange range, std::uint32_t seed, Clock& clock)
    : range_(range), clock_(clock), random_(seed) {}

std::chrono::milliseconds RandomDelayPacer::delayBeforeNext() {
    std::lock_guard lock(mutex_);
    if (!nextAllowed_) {
        return std::chrono::milliseconds{0};
    }
    const auto left = *nextAllowed_ - clock_.now();
    // Rounded up, so that a wait of a fraction of a millisecond is still waited.
    const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(left);
    return rounded.count() > 0 ? rounded : std::chrono::milliseconds{0};
}

void RandomDelayPacer::requestStarted() {
    std::lock_guard lock(mutex_);
    std::uniform_real_distribution<double> seconds(range_.minSeconds, range_.maxSeconds);
    const double drawn =
        range_.maxSeconds > range_.minSeconds ? seconds(random_) : range_.minSeconds;
    nextAllowed_ = clock_.now() + std::chrono::duration_cast<Clock::Duration>(
                                      std::chrono::duration<double>(drawn));
}

}  // namespace tavrinel::run
