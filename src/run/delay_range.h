#pragma once

#include <optional>
#include <string_view>

namespace tavrinel::run {

// The longest wait a duration option takes, in seconds: a day. Longer is taken for a typo.
inline constexpr double kMaxWaitSeconds = 86400;

// How the forms below are described in messages.
inline constexpr std::string_view kDelayForm = "MIN or MIN-MAX in seconds, e.g. 2 or 0.5-2";

// A random wait between minSeconds and maxSeconds (equal for a fixed wait).
struct DelayRange {
    double minSeconds = 0;
    double maxSeconds = 0;

    friend bool operator==(const DelayRange&, const DelayRange&) = default;
};

// A duration in seconds as options write it: digits, optionally a point and more digits
// ("2", "0.5", "600"), at most kMaxWaitSeconds; nullopt for anything else (signs, exponents,
// blanks, "inf"). Example: "0.25" -> 0.25.
std::optional<double> ParseSeconds(std::string_view text);

// A delay option: "MIN" or "MIN-MAX", each as ParseSeconds reads it, MIN <= MAX.
// Example: "0.5-2" -> {0.5, 2}; "3" -> {3, 3}; "2-1", "-1", "1-" -> nullopt.
std::optional<DelayRange> ParseDelayRange(std::string_view text);

}  // namespace tavrinel::run
