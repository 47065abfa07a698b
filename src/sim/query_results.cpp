/*
 * Turns a result-page request into a SearchQuery and the results served for it. FromRequest reads
 * wd, si, rn and gpc from the target. QueryResults then filters the catalog's results for the
 * keyword by time window and site host. It does this once, at construction, keeping the matching
 * indices and capping the count served. The paging methods all read that fixed state and map page
 * positions to catalog indices through indexAt. The catalog is held by reference, so it must
 * outlive the object.
 */
#include "sim/query_results.h"

#include <algorithm>

#include "sim/digits.h"
#include "sim/percent_coding.h"

namespace tavrinel::sim {
namespace {

// "stf=FROM,TO|stftype=1" (FROM and TO Unix times); nothing for any other form.
std::optional<std::pair<std::int64_t, std::int64_t>> TimeWindowOf(std::string_view gpc) {
    constexpr std::string_view kStart = "stf=";
    constexpr std::string_view kEnd = "|stftype=1";
    if (!gpc.starts_with(kStart) || !gpc.ends_with(kEnd)) {
        return std::nullopt;
    }
    const std::string_view times =
        gpc.substr(kStart.size(), gpc.size() - kStart.size() - kEnd.size());
    const std::size_t comma = times.find(',');
    // Each time at most 12 digits; no comma at all is caught by the first bound too.
    if (comma > 12 || times.size() - comma - 1 > 12) {
        return std::nullopt;
    }
    // ParseDigits rejects an empty side, so "," or "5," fail. Twelve digits always fit both uint64
    // and int64, so the casts below keep the value. For "stf=100,200|stftype=1" the times are
    // "100,200", the comma is at 3, and the window is 100 to 200.
    const auto from = ParseDigits<std::uint64_t>(times.substr(0, comma));
    const auto to = ParseDigits<std::uint64_t>(times.substr(comma + 1));
    if (!from || !to) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::int64_t>(*from), static_cast<std::int64_t>(*to)};
}

// The words without a "site:DOMAIN" word, and that domain.
std::pair<std::string, std::string> WithoutSiteWord(std::string_view words) {
    const std::size_t at = words.find("site:");
    // A "site:" that is neither at the start nor after a blank, as in "xsite:a.cn", stays part of
    // the words.
    if (at == std::string_view::npos || (at > 0 && words[at - 1] != ' ')) {
        return {std::string(words), {}};
    }
    // For "news site:a.cn more", at is 5 and end is 14, giving site "a.cn" and rest "news  more",
    // with both blanks kept.
    const std::size_t end = std::min(words.find(' ', at), words.size());
    std::string site(words.substr(at + 5, end - at - 5));
    std::string rest(words.substr(0, at));
    rest += words.substr(end);
    // Only trailing blanks are dropped, so "site:a.cn foo" leaves the rest as " foo" with its
    // leading blank.
    while (!rest.empty() && rest.back() == ' ') {
        rest.pop_back();
    }
    return {rest, site};
}

// The host of an address: between "//" and the next "/", ":", "?" or end, without user part.
std::string HostOf(std::string_view url) {
    const std::size_t slashes = url.find("//");
    // An address without "//" has an empty host, which matches no non-empty site.
    if (slashes == std::string_view::npos) {
        return {};
    }
    std::string_view authority = url.substr(slashes + 2);
    authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
    if (const std::size_t user = authority.rfind('@'); user != std::string_view::npos) {
        authority.remove_prefix(user + 1);
    }
    return std::string(authority.substr(0, std::min(authority.find(':'), authority.size())));
}

bool OnSite(std::string_view host, std::string_view site) {
    return host == site || (host.size() > site.size() && host.ends_with(site) &&
                            host[host.size() - site.size() - 1] == '.');
}

}  // namespace

SearchQuery SearchQuery::OfKeyword(std::string_view keyword) {
    SearchQuery query;
    query.words = std::string(keyword);
    query.keyword = query.words;
    return query;
}

SearchQuery SearchQuery::FromRequest(const RecordedRequest& request) {
    SearchQuery query = OfKeyword(QueryParameter(request.target, "wd").value_or(""));
    // Keyword and words stay equal unless the words hold a site word.
    auto [keyword, siteWord] = WithoutSiteWord(query.words);
    if (!siteWord.empty()) {
        query.keyword = std::move(keyword);
        query.site = std::move(siteWord);
    }
    // A non-empty si replaces any site word's domain as the filter, while the keyword still has
    // the site word removed. An empty si is ignored.
    if (const auto si = QueryParameter(request.target, "si"); si && !si->empty()) {
        query.si = *si;
        query.site = *si;
    }
    if (const auto rn = QueryParameter(request.target, "rn")) {
        query.perPageAsked = true;
        // Only 20 and 50 change the size. Any other rn, even "abc", gives kEntriesPerPage, yet
        // perPageAsked is still set.
        query.perPage = *rn == "20" ? 20 : *rn == "50" ? 50 : kEntriesPerPage;
    }
    if (const auto gpc = QueryParameter(request.target, "gpc")) {
        query.gpc = *gpc;
        // A gpc of any other form is kept for the pager links but leaves window empty, so it
        // filters nothing.
        query.window = TimeWindowOf(*gpc);
    }
    return query;
}

QueryResults::QueryResults(const ResultCatalog& catalog, SearchQuery query, int cap)
    : catalog_(catalog), query_(std::move(query)), cap_(cap) {
    const int count = catalog_.resultCount(query_.keyword);
    // Either filter forces a scan of every result. Without one, page positions are catalog indices
    // directly and matching_ stays empty.
    filtered_ = query_.window.has_value() || !query_.site.empty();
    if (filtered_) {
        for (int index = 0; index < count; ++index) {
            if (query_.window) {
                const std::int64_t published = catalog_.publishedAt(query_.keyword, index);
                if (published < query_.window->first || published > query_.window->second) {
                    continue;
                }
            }
            if (!query_.site.empty() &&
                !OnSite(HostOf(catalog_.entry(query_.keyword, index).landingUrl), query_.site)) {
                continue;
            }
            matching_.push_back(index);
        }
        total_ = static_cast<int>(matching_.size());
    } else {
        total_ = count;
    }
    // A cap of zero or below means no cap. With 800 matches and a cap of 760, 760 are served.
    served_ = cap_ > 0 ? std::min(total_, cap_) : total_;
}

int QueryResults::indexAt(int position) const {
    // The position must be below served_; with a filter it indexes matching_ directly.
    return filtered_ ? matching_[static_cast<std::size_t>(position)] : position;
}

int QueryResults::servedOffset(int offset) const {
    // This applies only when the cap actually cut results. With served 760 and 10 a page, every
    // offset from 760 up maps to 750, the last served page.
    if (total_ > served_ && served_ > 0 && offset >= served_) {
        return (served_ - 1) / perPage() * perPage();
    }
    return offset;
}

std::vector<ExpectedEntry> QueryResults::entriesAt(int offset) const {
    std::vector<ExpectedEntry> entries;
    if (offset < 0 || offset >= served_) {
        return entries;
    }
    // The last page may be short: offset 750 with 755 served yields 5 entries.
    const int count = std::min(perPage(), served_ - offset);
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(catalog_.entry(query_.keyword, indexAt(offset + i)));
    }
    return entries;
}

std::optional<int> QueryResults::nextOffset(int offset) const {
    // With no filter, the default page size and nothing cut by the cap, paging defers entirely to
    // the catalog's pager for the keyword.
    if (!filtered_ && perPage() == kEntriesPerPage && total_ == served_) {
        return catalog_.nextOffset(query_.keyword, offset);  // the keyword's own pager
    }
    if (offset < 0) {
        return std::nullopt;
    }
    // More served results remain after this page, or the cap cut some off.
    if (offset + perPage() < served_ || total_ > served_) {
        // Past the cap the engine still offers a next page, which repeats the last.
        return offset + perPage();
    }
    return std::nullopt;
}

ResultCatalog::PagerWindow QueryResults::pagerWindow(int offset) const {
    // The pager counts the pages of every match, as the engine's does past its cap.
    const int pages = (total_ + perPage() - 1) / perPage();
    ResultCatalog::PagerWindow window;
    // At offset 90 (page 10) of 30 pages, first is 5 and last is 14. Last never falls below
    // current, so a page past the count still shows.
    window.current = offset / perPage() + 1;
    window.first = std::max(1, window.current - 5);
    window.last = std::max(window.current, std::min(pages, window.first + 9));
    return window;
}

std::string QueryResults::pagerLink(int offset, int rsvPage) const {
    std::string extra;
    // The effective page size is written, not the raw rn value asked.
    if (query_.perPageAsked) {
        extra += "&rn=" + std::to_string(perPage());
    }
    if (!query_.gpc.empty()) {
        extra += "&gpc=" + PercentEncode(query_.gpc);
    }
    if (!query_.si.empty()) {
        extra += "&si=" + PercentEncode(query_.si) + "&ct=2097152";
    }
    // The words keep their site word, so each link repeats the same search.
    return catalog_.pagerLink(query_.words, offset, rsvPage, extra);
}

}  // namespace tavrinel::sim
