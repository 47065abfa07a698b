/*
 * Maps keyword states to and from the words stored in the tables, and reads the requested page
 * count out of a run's recorded settings text.
 */
#include "store/results_store.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tavrinel::store {
namespace {

// Listed in the order of KeywordState's enumerators, because a state's numeric value is its index
// here.
constexpr std::array<std::string_view, 5> kStateNames = {"pending", "running", "done", "blocked",
                                                         "failed"};

}  // namespace

std::string_view KeywordStateName(KeywordState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

KeywordState KeywordStateFromName(std::string_view name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if (kStateNames[i] == name) {
            return static_cast<KeywordState>(i);
        }
    }
    return KeywordState::kFailed;  // the tables allow nothing else
}

std::optional<int> PagesAskedIn(std::string_view settings) {
    // A run's settings are kept as "name=value" lines.
    std::size_t line = 0;
    while (line < settings.size()) {
        // A last line with no trailing newline gets npos from find, which min clamps to the end of
        // the text.
        const std::size_t end = std::min(settings.find('\n', line), settings.size());
        const std::string_view entry = settings.substr(line, end - line);
        // The first "pages=" line decides: in "profile=a\npages=5" the result is 5, while
        // "pages=5x" or an empty "pages=" gives nullopt without looking at later lines.
        if (entry.starts_with("pages=")) {
            const std::string_view digits = entry.substr(6);
            int pages = 0;
            const auto [rest, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), pages);
            if (error == std::errc() && rest == digits.data() + digits.size()) {
                return pages;
            }
            return std::nullopt;
        }
        line = end + 1;
    }
    return std::nullopt;
}

}  // namespace tavrinel::store
