/*
 * Implements both clocks. Steady sleeps in slices of at most 20 ms and checks the interrupt flag
 * between them. ManualClock jumps its time under a mutex and records each wait's length. Both
 * return false only when the flag reads true.
 */
#include "run/clock.h"

#include <algorithm>
#include <thread>

namespace tavrinel::run {
namespace {

class Steady final : public Clock {
  public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool waitUntil(TimePoint until, const std::atomic<bool>* interrupt) override {
        constexpr std::chrono::milliseconds kSlice{20};
        for (TimePoint at = now(); at < until; at = now()) {
            if (interrupt != nullptr && interrupt->load()) {
                return false;
            }
            // Sleeps the shorter of the time left and one slice, so 50 ms left sleeps 20, 20, then
            // 10 ms.
            std::this_thread::sleep_for(std::min<Duration>(until - at, kSlice));
        }
        // Checks the flag again after the last sleep, so a flag set during it still yields false.
        return interrupt == nullptr || !interrupt->load();
    }
};

}  // namespace

Clock& SteadyClock() {
    // A function-local static is made once, on the first call, even when threads race to it.
    static Steady clock;
    return clock;
}

Clock::TimePoint ManualClock::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualClock::waitUntil(TimePoint until, const std::atomic<bool>* interrupt) {
    std::lock_guard lock(mutex_);
    if (interrupt != nullptr && interrupt->load()) {
        return false;
    }
    // A deadline already reached neither moves the clock back nor records a wait.
    if (until > now_) {
        waits_.push_back(until - now_);
        now_ = until;
    }
    return true;
}

void ManualClock::advance(Duration length) {
    std::lock_guard lock(mutex_);
    now_ += length;
}

std::vector<Clock::Duration> ManualClock::waits() {
    std::lock_guard lock(mutex_);
    return waits_;
}

}  // namespace tavrinel::run
