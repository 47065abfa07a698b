/*
 * Spaces the retries after the engine's verification page. Each call waits a doubling cool-down on
 * the given clock, announces the wait through the notice, and counts it until the policy's retries
 * are used up; pageAnswered resets the count.
 */
#include "run/verification_backoff.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace tavrinel::run {

VerificationBackoff::VerificationBackoff(BackoffPolicy policy, const std::atomic<bool>* interrupt,
                                         Notice notice, Clock& clock)
    : policy_(policy), interrupt_(interrupt), notice_(std::move(notice)), clock_(clock) {}

bool VerificationBackoff::waitBeforeAskingAgain(std::string_view what) {
    if (waits_ >= policy_.retries) {
        return false;
    }
    // The exponent is the number of waits so far, capped at 30. With the defaults of 300 s and 3
    // retries, the waits are 300, 600 and 1200 s, and the next call returns false.
    const double seconds = policy_.cooldownSeconds * std::ldexp(1.0, std::min(waits_, 30));
    // Counted before the wait, so an interrupted wait still uses up a retry, and the first notice
    // reads "1 of 3".
    ++waits_;
    const auto length =
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
    if (notice_) {
        // The wall clock only names the time of day for the reader; the wait is monotonic.
        const auto until = std::chrono::system_clock::now() +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(length);
        std::ostringstream line;
        line << "The engine asked for verification on " << what << "; waiting " << seconds
             << " s, until " << LocalClockTime(until) << ", before asking again (" << waits_
             << " of " << policy_.retries << ").";
        notice_(line.str());
    }
    return clock_.waitFor(length, interrupt_);
}

std::string LocalClockTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 16> text{};
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t length = std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return std::string(text.data(), length);
}

}  // namespace tavrinel::run
