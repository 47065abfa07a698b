#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "run/clock.h"
#include "run/request_pacer.h"

namespace tavrinel::run {

// A run's pacer as a front end watches it: how many requests have started, and how long the
// one waited for has left. Every question goes on to the pacer it wraps; without one, no
// request waits. Safe on several threads.
class WatchedPacer final : public RequestPacer {
  public:
    explicit WatchedPacer(std::shared_ptr<RequestPacer> inner, Clock& clock = SteadyClock());

    std::chrono::milliseconds delayBeforeNext() override;
    void requestStarted() override;

    std::int64_t requests() const { return requests_.load(); }

    // Another pacer watched as this one is: a keyword's requests wait on the pacer of the
    // identity it holds, and the front end still sees them all here. Outlives neither.
    class Lens final : public RequestPacer {
      public:
        Lens(WatchedPacer& watch, RequestPacer& inner) : watch_(watch), inner_(inner) {}
        std::chrono::milliseconds delayBeforeNext() override {
            return watch_.waiting(inner_.delayBeforeNext());
        }
        void requestStarted() override {
            watch_.started();
            inner_.requestStarted();
        }

      private:
        WatchedPacer& watch_;
        RequestPacer& inner_;
    };
    // Until the request waited for may start; zero when none waits.
    std::chrono::milliseconds waitLeft();

  private:
    // The wait a request is about to make, noted; returned as it is.
    std::chrono::milliseconds waiting(std::chrono::milliseconds delay);
    void started();

    static constexpr Clock::Duration::rep kNoWait = 0;

    std::shared_ptr<RequestPacer> inner_;
    Clock& clock_;
    std::atomic<std::int64_t> requests_{0};
    // The end of the wait under way, as the clock's time since its epoch; kNoWait when none.
    std::atomic<Clock::Duration::rep> waitEnd_{kNoWait};
};

}  // namespace tavrinel::run
