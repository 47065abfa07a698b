#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/page_fetcher.h"
#include "net/transfer_outcome.h"
#include "serp/current_page_reader.h"
#include "serp/page_cause.h"
#include "serp/profile.h"
#include "text/text_types.h"

namespace tavrinel::serp {

// One result page as a dialect reads it: what the page loop needs, in the system's text except
// where it says otherwise.
struct ReadPage {
    // Why the keyword ends here. With endsAtOnce the page is not read for rows at all (today's
    // reading names a page it cannot read before anything else); otherwise the cause stands for
    // the case that the page leads nowhere (no next link): kNone there means the engine's own
    // last page, which ends the keyword as done.
    RunEndCause cause;
    bool endsAtOnce = false;
    // The result count the window's caption shows after the first page; may be empty.
    text::Text resultCount;
    // Entries of the legacy layout, each resolved with the legacy link request.
    text::TextList entries;
    // Results of today's layout, and for each the key that makes two results the same.
    std::vector<CurrentResult> results;
    std::vector<std::string> resultKeys;
    // Whether a page of results all seen before ends the keyword (the engine's page limit).
    bool repeatsEnd = false;
    // The next page's root-relative link (empty: none), and its number for the page counter.
    text::Text nextLink;
    std::int32_t nextNumber = 0;
};

// How one profile asks the engine for its result pages and reads them. The page loop knows no
// profile: every difference between two ways of asking and reading lives behind this.
class Dialect {
  public:
    virtual ~Dialect() = default;

    virtual Profile profile() const = 0;

    // How a result page is asked, reached from referer (empty for a keyword's first page).
    virtual net::PageRequestStyle pageStyle(const std::string& userAgent,
                                            const text::Text& referer) const = 0;
    // Whether the site root is visited once first, for the cookies a browser would carry.
    virtual bool visitsSiteRoot() const = 0;
    // Whether the page after the page count is still asked (only for the page counter's
    // number), and a keyword with no page left to read still asks its first page.
    virtual bool asksPageAfterLast() const = 0;
    // Whether an early end is named to the user with its cause ("原因：").
    virtual bool namesEndCause() const = 0;

    // Whether a fetched page is the engine's security check rather than an answer.
    virtual bool isVerification(const net::FetchResult& fetched) const = 0;
    // Reads a fetched page; requestedUrl names the host when the transfer failed early.
    virtual ReadPage read(std::string_view requestedUrl, const net::FetchResult& fetched) const = 0;
    // The page counter's number of a page's address: that of a page a resume begins at.
    virtual std::int32_t pageNumberOf(std::string_view url) const = 0;
};

// The dialect of a profile; the one place that turns a profile into its way of asking and
// reading.
const Dialect& DialectOf(Profile profile);

// A fetched page as system text, cut at its first NUL byte, as the legacy markers read it.
text::Text PageText(const text::ByteBuffer& body);

}  // namespace tavrinel::serp
