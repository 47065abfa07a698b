#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_types.h"

namespace tavrinel::run {

// Results a page is asked for (the engine's rn): 10, 20 or 50.
inline constexpr std::string_view kPerPageForm = "10, 20 or 50";
std::optional<int> ParsePerPage(std::string_view text);

// A range of whole days, inclusive, as days since 1970-01-01 (the engine's calendar).
struct DayRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
    friend bool operator==(const DayRange&, const DayRange&) = default;
};

// "FROM..TO", dates YYYY-MM-DD, FROM not after TO; nullopt otherwise.
inline constexpr std::string_view kTimeRangeForm = "FROM..TO, dates YYYY-MM-DD, FROM not after TO";
std::optional<DayRange> ParseTimeRange(std::string_view text);
// "YYYY-MM-DD..YYYY-MM-DD".
std::string TimeRangeText(const DayRange& range);

// A domain for the engine's site filter: not empty, no blank or control character, no scheme
// and no path.
inline constexpr std::string_view kSiteForm = "a domain such as example.com, without scheme";
std::optional<std::string> ParseSite(std::string_view text);

// Days of one split window: a whole number from 1.
inline constexpr std::string_view kSplitDaysForm = "a whole number of days from 1";
std::optional<int> ParseSplitDays(std::string_view text);

// The filters a search is asked with. Texts UTF-8.
struct SearchFilters {
    int perPage = 0;               // 0: the engine's own (no rn added)
    std::optional<DayRange> days;  // the engine's time filter (gpc)
    std::string site;              // empty: every site
};

// The first result page's address: the template with the keyword (and "site:DOMAIN") encoded
// in place of the placeholder, then "&rn=N" unless the template asks its own rn, the time
// filter and the site filter. With no filter it is exactly the template with the keyword.
text::Text FirstPageUrl(const text::Text& urlTemplate, const text::Text& placeholder,
                        const text::Text& keyword, const SearchFilters& filters);

// The engine's time filter for a range of days, as a browser sends it in a query:
// "gpc=stf%3DFROM%2CTO%7Cstftype%3D1" with Unix times.
std::string TimeFilterParameter(const DayRange& range);

// The windows of days days each that cover bounds, newest first; the oldest may be shorter.
std::vector<DayRange> SplitWindows(const DayRange& bounds, int days);

// Today in the engine's time zone, as days since 1970-01-01; from 2000-01-01, the floor a split
// without a time range reaches back to.
std::int64_t EngineToday();
std::int64_t SplitFloorDay();

// The result offset (pn) an address asks for; 0 without one.
std::int64_t ResultOffsetOf(std::string_view url);

}  // namespace tavrinel::run
