#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tavrinel::sim {

// The value of a text made only of digits of the base (no sign, no blanks; both letter cases
// above 9), or nothing when the text is empty, holds anything else or its value does not fit.
// ParseDigits<unsigned>("42") == 42; ParseDigits<unsigned>("1f", 16) == 31; "+1", " 1" fail.
template <typename Unsigned>
std::optional<Unsigned> ParseDigits(std::string_view text, int base = 10) {
    static_assert(std::is_unsigned_v<Unsigned>, "a signed type would accept a leading '-'");
    Unsigned value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tavrinel::sim
