#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "run/clock.h"

namespace tavrinel::run {

// How long to wait when the engine answers with its verification page, and how often.
struct BackoffPolicy {
    double cooldownSeconds = 300;  // the first wait; each further wait is twice the one before
    int retries = 3;               // waits before the page is given up as blocked
};

// The wait before asking again for a page the engine answered with its verification page.
// Each wait says on the notice what it waits for and until when (local time). The count of
// waits starts again once a page is answered.
class VerificationBackoff {
  public:
    using Notice = std::function<void(const std::string& utf8Line)>;

    VerificationBackoff(BackoffPolicy policy, const std::atomic<bool>* interrupt, Notice notice,
                        Clock& clock = SteadyClock());

    // The page named by what was the verification page: waits the next cool-down and returns
    // true (ask again), or returns false at once when every retry is used, and false when the
    // interrupt flag ended the wait.
    bool waitBeforeAskingAgain(std::string_view what);

    // A page was answered with results: the next block waits the first cool-down again.
    void pageAnswered() { waits_ = 0; }

    int waitsSoFar() const { return waits_; }

  private:
    BackoffPolicy policy_;
    const std::atomic<bool>* interrupt_;
    Notice notice_;
    Clock& clock_;
    int waits_ = 0;
};

// "HH:MM:SS" of a time point in local time.
std::string LocalClockTime(std::chrono::system_clock::time_point when);

}  // namespace tavrinel::run
