#include "run/pacer_turns.h"

namespace tavrinel::run {

std::chrono::milliseconds PacerTurns::tryStart() {
    if (pacer_ == nullptr) {
        return std::chrono::milliseconds{0};
    }
    std::lock_guard lock(mutex_);
    const std::chrono::milliseconds delay = pacer_->delayBeforeNext();
    if (delay.count() > 0) {
        return delay;
    }
    pacer_->requestStarted();
    return std::chrono::milliseconds{0};
}

void PacerTurns::waitAndStart() {
    for (auto delay = tryStart(); delay.count() > 0; delay = tryStart()) {
        clock_.waitFor(delay, nullptr);
    }
}

}  // namespace tavrinel::run
