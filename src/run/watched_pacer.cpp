/*
 * Wraps a pacer so that another thread can watch it. Each delay handed out is stored as an atomic
 * end time, each start clears that time and increments an atomic counter, and waitLeft measures
 * the remaining time against the same clock.
 */
#include "run/watched_pacer.h"

#include <algorithm>
#include <utility>

namespace tavrinel::run {

WatchedPacer::WatchedPacer(std::shared_ptr<RequestPacer> inner, Clock& clock)
    : inner_(std::move(inner)), clock_(clock) {}

std::chrono::milliseconds WatchedPacer::delayBeforeNext() {
    return waiting(inner_ ? inner_->delayBeforeNext() : std::chrono::milliseconds{0});
}

void WatchedPacer::requestStarted() {
    started();
    if (inner_) {
        inner_->requestStarted();
    }
}

std::chrono::milliseconds WatchedPacer::waiting(std::chrono::milliseconds delay) {
    // A zero or negative delay stores kNoWait, so waitLeft then reports zero.
    waitEnd_ = delay.count() > 0 ? (clock_.now() + delay).time_since_epoch().count() : kNoWait;
    return delay;
}

void WatchedPacer::started() {
    waitEnd_ = kNoWait;
    ++requests_;
}

std::chrono::milliseconds WatchedPacer::waitLeft() {
    const Clock::Duration::rep end = waitEnd_.load();
    if (end == kNoWait) {
        return std::chrono::milliseconds{0};
    }
    const Clock::Duration left = Clock::TimePoint(Clock::Duration(end)) - clock_.now();
    // Rounded up, so a wait with 0.4 ms left still shows 1 ms, and clamped at zero once the end
    // has passed.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(left),
                    std::chrono::milliseconds{0});
}

}  // namespace tavrinel::run
