/*
 * Checks the pacer under one mutex, so two threads cannot both see a zero delay and start at once.
 * waitAndStart sleeps for the reported delay and retries until a turn is granted.
 */
#include "collect/pacer_turns.h"

#include <thread>

namespace tavrinel::collect {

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
        std::this_thread::sleep_for(delay);
    }
}

}  // namespace tavrinel::collect
