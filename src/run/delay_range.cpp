#include "run/delay_range.h"

#include <charconv>

namespace tavrinel::run {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// digits [ '.' digits ]
bool IsDecimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        if (part.empty()) {
            return false;
        }
        for (const char c : part) {
            if (!IsDigit(c)) {
                return false;
            }
        }
        return true;
    };
    return allDigits(whole) && allDigits(fraction);
}

}  // namespace

std::optional<double> ParseSeconds(std::string_view text) {
    if (!IsDecimal(text)) {
        return std::nullopt;
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds > kMaxWaitSeconds) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<DelayRange> ParseDelayRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    const std::optional<double> min = ParseSeconds(text.substr(0, dash));
    const std::optional<double> max =
        dash == std::string_view::npos ? min : ParseSeconds(text.substr(dash + 1));
    if (!min || !max || *min > *max) {
        return std::nullopt;
    }
    return DelayRange{*min, *max};
}

}  // namespace tavrinel::run
