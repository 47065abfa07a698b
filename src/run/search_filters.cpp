/*
 * Parses the filter values a user gives (results per page, a day range, a site, a split length)
 * and turns them into the engine's query parameters. Days are counted from 1970-01-01 on the
 * engine's calendar, so ParseTimeRange, SplitWindows, EngineToday and TimeFilterParameter all use
 * the same day numbers. FirstPageUrl writes the keyword and the filters into a template address,
 * and ResultOffsetOf reads the pn offset back out of an address.
 */
#include "run/search_filters.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "text/charset_converter.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/url_encode.h"

namespace tavrinel::run {
namespace {

// The engine reads its time filter in China Standard Time (UTC+8, no summer time): a day runs
// from 00:00:00 to 23:59:59 there, whatever the zone of the machine asking.
constexpr std::int64_t kEngineZoneSeconds = 8 * 3600;
constexpr std::int64_t kDaySeconds = 86400;

// Accepts only 1 to 9 ASCII digits, so the value always fits an int and from_chars cannot fail; a
// sign, a blank or empty text gives nullopt.
std::optional<int> Digits(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Requires exactly YYYY-MM-DD with dashes at offsets 4 and 7; the chrono check then refuses a
// month 13 or a day past the end of its month.
std::optional<std::int64_t> ParseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const std::optional<int> year = Digits(text.substr(0, 4));
    const std::optional<int> month = Digits(text.substr(5, 2));
    const std::optional<int> day = Digits(text.substr(8, 2));
    if (!year || !month || !day) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date).time_since_epoch().count();
}

std::string DayText(std::int64_t day) {
    const std::chrono::year_month_day date{
        std::chrono::sys_days(std::chrono::days(static_cast<std::chrono::days::rep>(day)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Whether the query of url already names the parameter: "?name=" or "&name=".
bool AsksParameter(std::string_view url, std::string_view name) {
    // Only the text from the first '?' on is searched, so a path that happens to contain the name
    // does not count.
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos) {
        return false;
    }
    const std::string first = "?" + std::string(name) + "=";
    const std::string later = "&" + std::string(name) + "=";
    return url.find(first, query) != std::string_view::npos ||
           url.find(later, query) != std::string_view::npos;
}

}  // namespace

std::optional<int> ParsePerPage(std::string_view text) {
    // Only these three exact texts pass; "010" or " 20" is refused.
    if (text == "10" || text == "20" || text == "50") {
        return Digits(text);
    }
    return std::nullopt;
}

std::optional<DayRange> ParseTimeRange(std::string_view text) {
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> from = ParseDay(text.substr(0, dots));
    const std::optional<std::int64_t> to = ParseDay(text.substr(dots + 2));
    if (!from || !to || *from > *to) {
        return std::nullopt;
    }
    return DayRange{*from, *to};
}

std::string TimeRangeText(const DayRange& range) {
    return DayText(range.from) + ".." + DayText(range.to);
}

std::optional<std::string> ParseSite(std::string_view text) {
    const bool refused =
        text.empty() || text.find("://") != std::string_view::npos ||
        text.find("\xE3\x80\x80") != std::string_view::npos ||  // the ideographic blank
        std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            // A byte up to 0x20 covers the blank and every ASCII control character; with the other
            // characters this keeps a path, query or fragment from riding along with the domain.
            return byte <= 0x20 || byte == 0x7F || c == '/' || c == '?' || c == '#' || c == '&';
        });
    if (refused) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<int> ParseSplitDays(std::string_view text) {
    const std::optional<int> days = Digits(text);
    // Zero is refused; the nine-digit cap in Digits bounds the largest window.
    return days && *days >= 1 ? days : std::nullopt;
}

std::string TimeFilterParameter(const DayRange& range) {
    // TO is inclusive, so its bound is the last second of that day, and both bounds move back
    // eight hours to the engine's midnight: for day 0, from is -28800 and to is 57599.
    const std::int64_t from = range.from * kDaySeconds - kEngineZoneSeconds;
    const std::int64_t to = (range.to + 1) * kDaySeconds - 1 - kEngineZoneSeconds;
    return "gpc=stf%3D" + std::to_string(from) + "%2C" + std::to_string(to) + "%7Cstftype%3D1";
}

text::Text FirstPageUrl(const text::Text& urlTemplate, const text::Text& placeholder,
                        const text::Text& keyword, const SearchFilters& filters) {
    const text::Text site = text::Utf8ToSystem(filters.site);
    // The site is added to the words before encoding, so the keyword and " site:DOMAIN" are
    // encoded together as one value.
    const text::Text words = site.empty() ? keyword : keyword + " site:" + site;
    text::Text url =
        text::ReplaceText(urlTemplate, placeholder, text::UrlEncode(words, true, true));
    // rn is appended with '&', which assumes the template already has a query; a template that
    // names rn itself keeps its own value.
    if (filters.perPage > 0 && !AsksParameter(url, "rn")) {
        url += "&rn=" + std::to_string(filters.perPage);
    }
    if (filters.days) {
        url += "&" + TimeFilterParameter(*filters.days);
    }
    if (!site.empty()) {
        // The site filter goes out twice: as site: inside the words, and as the si and ct
        // parameters.
        url += "&si=" + text::UrlEncode(site, true, true) + "&ct=2097152";
    }
    return url;
}

std::vector<DayRange> SplitWindows(const DayRange& bounds, int days) {
    std::vector<DayRange> windows;
    if (days < 1) {
        return windows;
    }
    // Walks back from the newest day in steps of days: bounds {0, 9} with days 4 give {6, 9}, {2,
    // 5} and {0, 1}.
    for (std::int64_t end = bounds.to; end >= bounds.from; end -= days) {
        windows.push_back({std::max(bounds.from, end - days + 1), end});
    }
    return windows;
}

std::int64_t EngineToday() {
    // Adding eight hours before flooring to whole days gives the engine's date: 17:00 UTC already
    // falls on the next day there.
    const auto now = std::chrono::system_clock::now() + std::chrono::seconds(kEngineZoneSeconds);
    return std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
}

std::int64_t SplitFloorDay() { return *ParseDay("2000-01-01"); }

std::int64_t ResultOffsetOf(std::string_view url) {
    // The names are tried in this order rather than by position, so a "?pn=" anywhere wins over an
    // earlier "&pn="; "&amp;pn=" matches an address still entity-escaped from a page.
    for (const std::string_view name : {"?pn=", "&pn=", "&amp;pn="}) {
        const std::size_t at = url.find(name);
        if (at != std::string_view::npos) {
            std::string_view rest = url.substr(at + name.size());
            // At most nine characters up to the next '&' are read: "&pn=20&x" gives 20, and a
            // non-digit value gives 0. The raw offset is returned, not a page number.
            rest = rest.substr(0, std::min(rest.find('&'), std::size_t{9}));
            return Digits(rest).value_or(0);
        }
    }
    return 0;
}

}  // namespace tavrinel::run
