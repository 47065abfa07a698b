#include "run/watched_pacer.h"

#include <algorithm>
#include <utility>

namespace tavrinel::run {

WatchedPacer::WatchedPacer(std::shared_ptr<RequestPacer> inner, Clock& clock)
    : inner_(std::move(inner)), clock_(clock) {}

std::chrono::milliseconds WatchedPacer::delayBeforeNext() {
    const std::chrono::milliseconds delay =
        inner_ ? inner_->delayBeforeNext() : std::chrono::milliseconds{0};
    waitEnd_ = delay.count() > 0 ? (clock_.now() + delay).time_since_epoch().count() : kNoWait;
    return delay;
}

void WatchedPacer::requestStarted() {
    waitEnd_ = kNoWait;
    ++requests_;
    if (inner_) {
        inner_->requestStarted();
    }
}

std::chrono::milliseconds WatchedPacer::waitLeft() {
    const Clock::Duration::rep end = waitEnd_.load();
    if (end == kNoWait) {
        return std::chrono::milliseconds{0};
    }
    const Clock::Duration left = Clock::TimePoint(Clock::Duration(end)) - clock_.now();
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(left),
                    std::chrono::milliseconds{0});
}

}  // namespace tavrinel::run
