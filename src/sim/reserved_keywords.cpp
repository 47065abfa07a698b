/*
 * Turns a decoded search keyword into a KeywordPlan, which holds the mode it selects and how many
 * results that search gets, and builds such keywords back from a count. A "sim-results-N" keyword
 * is tried first. Then each reserved keyword is tried, either exactly or followed by "-N".
 * Anything else, including a reserved prefix with an unusable count, falls back to an ordinary
 * search with the caller's default count.
 */
#include "sim/reserved_keywords.h"

#include <array>
#include <optional>
#include <utility>

#include "sim/digits.h"

namespace tavrinel::sim {
namespace {

// Pairs every reserved keyword with its mode; PlanForKeyword scans the list in order and returns
// on the first match.
constexpr std::array<std::pair<std::string_view, SearchMode>, 15> kReservedModes{{
    {kVerificationKeyword, SearchMode::kVerification},
    {kNotFoundKeyword, SearchMode::kNotFound},
    {kBrokenBodyKeyword, SearchMode::kBrokenBody},
    {kNoLocationKeyword, SearchMode::kLinkWithoutLocation},
    {kHangingLinkKeyword, SearchMode::kHangingLink},
    {kOddOffsetKeyword, SearchMode::kOddOffset},
    {kEntityPagerKeyword, SearchMode::kEntityPager},
    {kCaptchaRedirectKeyword, SearchMode::kCaptchaRedirect},
    {kNoResultsKeyword, SearchMode::kNoResults},
    {kServerErrorKeyword, SearchMode::kServerError},
    {kScriptLinkKeyword, SearchMode::kScriptLink},
    {kRepeatingPagesKeyword, SearchMode::kRepeatingPages},
    {kEngineHostKeyword, SearchMode::kEngineHost},
    {kCardsOnlyKeyword, SearchMode::kCardsOnly},
    {kForeignPagerKeyword, SearchMode::kForeignPager},
}};

// The value of a count written as plain decimal digits, or nothing when the text is anything
// else or the value lies above kMaxResultCount.
std::optional<int> CountFromDigits(std::string_view digits) {
    const std::optional<unsigned> value = ParseDigits<unsigned>(digits);
    // More than seven digits is refused outright, and the bound keeps any accepted count within
    // kMaxResultCount, so "0" gives 0 but "1000001" gives nothing.
    if (digits.size() > 7 || !value || *value > static_cast<unsigned>(kMaxResultCount)) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

}  // namespace

KeywordPlan PlanForKeyword(std::string_view keyword, int defaultResultCount) {
    // "sim-results-25" yields {kOrdinary, 25}; "sim-results-x" finds no count here and, matching
    // no reserved keyword, ends as an ordinary search with the default count.
    if (keyword.starts_with(kResultsKeywordPrefix)) {
        if (const auto count = CountFromDigits(keyword.substr(kResultsKeywordPrefix.size()))) {
            return {SearchMode::kOrdinary, *count};
        }
    }
    for (const auto& [reserved, mode] : kReservedModes) {
        if (keyword == reserved) {
            return {mode, defaultResultCount};
        }
        // The size test demands at least one character after the dash, so "sim-link-hang-" is not
        // split and, with no usable count, the keyword is treated as ordinary.
        if (keyword.starts_with(reserved) && keyword.size() > reserved.size() + 1 &&
            keyword[reserved.size()] == '-') {
            if (const auto count = CountFromDigits(keyword.substr(reserved.size() + 1))) {
                return {mode, *count};
            }
        }
    }
    return {SearchMode::kOrdinary, defaultResultCount};
}

std::string ResultsKeyword(int count) {
    return std::string(kResultsKeywordPrefix) + std::to_string(count);
}

std::string WithResultCount(std::string_view reservedKeyword, int count) {
    return std::string(reservedKeyword) + "-" + std::to_string(count);
}

}  // namespace tavrinel::sim
