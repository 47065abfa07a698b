#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace tavrinel::run {

// Where pacing, cool-downs and back-off read the time and wait: a monotonic clock, never the
// wall clock, which jumps. Their rules are tested on a clock that is moved by hand.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    virtual TimePoint now() = 0;

    // Waits until the time has come; false, at once, once *interrupt reads true (null: never).
    virtual bool waitUntil(TimePoint until, const std::atomic<bool>* interrupt) = 0;

    // The same for a length of time.
    bool waitFor(Duration length, const std::atomic<bool>* interrupt) {
        return waitUntil(now() + length, interrupt);
    }
};

// std::chrono::steady_clock. A wait looks at the interrupt every 20 ms: a signal handler can
// only set a flag, and waking a condition variable from one is not safe.
Clock& SteadyClock();

// A clock that stands still until a wait or advance() moves it: a wait moves it to the end of
// the wait at once (or not at all when interrupted) and is recorded. Safe on several threads.
class ManualClock final : public Clock {
  public:
    TimePoint now() override;
    bool waitUntil(TimePoint until, const std::atomic<bool>* interrupt) override;

    void advance(Duration length);
    // The lengths of the waits so far, in order; waits of no length are not recorded.
    std::vector<Duration> waits();

  private:
    std::mutex mutex_;
    TimePoint now_{std::chrono::hours(1)};
    std::vector<Duration> waits_;
};

}  // namespace tavrinel::run
