#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/recorded_request.h"
#include "sim/result_catalog.h"

namespace tavrinel::sim {

// Results the engine serves of one search at most, as the real one stops near 760.
inline constexpr int kDefaultResultCap = 760;

// What a result page request asks beyond its keyword: results a page (rn), a time window
// (gpc) and a site (si, or "site:" in the words). Absent parameters leave the search as it is.
struct SearchQuery {
    std::string words;    // wd as asked (decoded), "site:DOMAIN" included
    std::string keyword;  // the words without their "site:" part: what the results are of
    int perPage = kEntriesPerPage;
    bool perPageAsked = false;  // rn was given (and is written into the pager's links)
    std::optional<std::pair<std::int64_t, std::int64_t>> window;  // Unix times, inclusive
    std::string gpc;   // the gpc value as asked, for the pager's links
    std::string site;  // a host, or empty
    std::string si;    // the si value as asked, for the pager's links

    // The query of a /s request: rn of 10, 20 or 50 (anything else: 10), gpc of the form
    // "stf=FROM,TO|stftype=1", si or a "site:" word.
    static SearchQuery FromRequest(const RecordedRequest& request);
    // A query of a keyword alone.
    static SearchQuery OfKeyword(std::string_view keyword);
};

// One search's results as the engine serves them: the keyword's results (ResultCatalog) that
// lie in the query's window and on its site, at most cap of them, perPage a page. A page past
// the cap repeats the cap's last page, whose next-page link stays; without a filter and below
// the cap everything is as the catalog says.
class QueryResults {
  public:
    QueryResults(const ResultCatalog& catalog, SearchQuery query, int cap = kDefaultResultCap);

    const ResultCatalog& catalog() const { return catalog_; }
    const std::string& keyword() const { return query_.keyword; }
    int perPage() const { return query_.perPage; }
    // Results that match the query, and those of them served.
    int total() const { return total_; }
    int served() const { return served_; }

    // The offset whose page is served for a requested one: past the cap, the cap's last page.
    int servedOffset(int offset) const;
    // The entries of the page at a (served) offset.
    std::vector<ExpectedEntry> entriesAt(int offset) const;
    std::optional<int> nextOffset(int offset) const;
    ResultCatalog::PagerWindow pagerWindow(int offset) const;
    // The pager's link to the page at offset, carrying the query's rn, gpc and si.
    std::string pagerLink(int offset, int rsvPage = 0) const;

  private:
    int indexAt(int position) const;

    const ResultCatalog& catalog_;
    SearchQuery query_;
    int cap_;
    bool filtered_ = false;
    std::vector<int> matching_;  // with a filter: the indices of the results that match
    int total_ = 0;
    int served_ = 0;
};

}  // namespace tavrinel::sim
