/*
 * Waits out the engine's demands for verification with doubling cool-downs, up to policy_.retries
 * times for each object, and formats the clock time at which a wait ends. waits_ counts the waits
 * made so far and sets both the next length and the limit. Each wait sleeps in short slices so
 * that the shared interrupt flag can end it early.
 */
#include "collect/verification_backoff.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <thread>

namespace tavrinel::collect {

VerificationBackoff::VerificationBackoff(BackoffPolicy policy, const std::atomic<bool>* interrupt,
                                         Notice notice)
    : policy_(policy), interrupt_(interrupt), notice_(std::move(notice)) {}

bool VerificationBackoff::waitBeforeAskingAgain(std::string_view what) {
    // Once policy_.retries waits have been made, every further call returns false at once; with 0
    // retries no wait is ever made.
    if (waits_ >= policy_.retries) {
        return false;
    }
    // The length doubles with each wait and the exponent stops at 30: a 30 s cool-down gives waits
    // of 30, 60 and 120 s.
    const double seconds = policy_.cooldownSeconds * std::ldexp(1.0, std::min(waits_, 30));
    ++waits_;
    const auto length =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const Clock::time_point until = Clock::now() + length;
    if (notice_) {
        std::ostringstream line;
        line << "The engine asked for verification on " << what << "; waiting " << seconds
             << " s, until " << LocalClockTime(until) << ", before asking again (" << waits_
             << " of " << policy_.retries << ").";
        notice_(line.str());
    }
    // Short slices keep Ctrl-C responsive: a signal handler can only set the flag.
    constexpr auto kSlice = std::chrono::milliseconds(20);
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        // Polled once per slice, so a set flag ends the wait within about 20 ms and returns false.
        if (interrupt_ != nullptr && interrupt_->load()) {
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kSlice));
    }
    // A flag set during the last slice still counts as an interrupt.
    return interrupt_ == nullptr || !interrupt_->load();
}

std::string LocalClockTime(VerificationBackoff::Clock::time_point when) {
    const std::time_t seconds = VerificationBackoff::Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 16> text{};
    // HH:MM:SS takes eight characters and fits the 16-byte buffer; strftime returns 0 when the
    // text does not fit, which yields an empty string.
    const std::size_t length = std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return std::string(text.data(), length);
}

}  // namespace tavrinel::collect
