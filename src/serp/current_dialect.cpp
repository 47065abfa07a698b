/*
 * Reads result pages in the engine's current layout. DecidePageCause names each page first, and a
 * page with a cause ends at once with no rows. Otherwise, a page without organic containers goes
 * to the legacy parser, and a page with them yields the tokenizer's results in system text, each
 * paired with a seen key taken from its UTF-8 reading.
 */
#include "serp/current_dialect.h"

#include <algorithm>

#include "serp/page_cause.h"
#include "serp/results_page_parser.h"
#include "serp/verification_check.h"

namespace tavrinel::serp {
namespace {

std::string_view BodyOf(const net::FetchResult& fetched) {
    return {fetched.body.data(), fetched.body.size()};
}

// What makes two results of a keyword the same: the same usable landing address, or else the
// same redirect link.
std::string SeenKey(const CurrentResult& result) {
    // The prefixes keep a landing address and a redirect link with the same text apart.
    return result.landingUrl.empty() ? "link " + result.redirectLink : "mu " + result.landingUrl;
}

}  // namespace

net::PageRequestStyle CurrentDialect::pageStyle(const std::string& userAgent,
                                                const text::Text& referer) const {
    net::PageRequestStyle style;
    style.browserLike = true;
    style.userAgent = userAgent;
    style.referer = referer;
    return style;
}

bool CurrentDialect::isVerification(const net::FetchResult& fetched) const {
    return IsVerificationPage(fetched.outcome.finalUrl, ReadCurrentPage(BodyOf(fetched)));
}

ReadPage CurrentDialect::read(std::string_view requestedUrl,
                              const net::FetchResult& fetched) const {
    ReadPage page;
    const CurrentPage read = ReadCurrentPage(BodyOf(fetched));
    const text::Text text = PageText(fetched.body);
    ResultsPageParser::extractEntries(text, page.entries);
    const ResultsPageParser::NextPageLink legacyNext = ResultsPageParser::extractNextPageLink(text);
    // Legacy entries or a legacy pager link count as having results here, alongside what the
    // tokenizer reading itself found.
    page.cause = DecidePageCause(requestedUrl, fetched.outcome, read,
                                 !page.entries.empty() || legacyNext.linkCount > 0);
    if (page.cause.cause != EndCause::kNone) {
        page.endsAtOnce = true;
        page.entries.clear();
        return page;
    }
    if (read.organicContainers == 0) {
        // A page in the legacy layout: read as the legacy way reads it.
        page.resultCount = ResultsPageParser::extractResultCount(text);
        if (legacyNext.linkCount != 0) {
            page.nextLink = legacyNext.link;
            page.nextNumber = ResultsPageParser::pageNumberOf(legacyNext.link);
        } else {
            page.cause = {EndCause::kNoPagerLink, "a page with results but no pager link"};
        }
        return page;
    }
    // The legacy entries only fed the cause decision above; on a page in the current layout, the
    // tokenizer's results replace them.
    page.entries.clear();
    CurrentPage shown = InSystemText(read);
    page.resultCount = std::move(shown.resultCount);
    const std::size_t count = std::min(read.results.size(), shown.results.size());
    for (std::size_t k = 0; k < count; ++k) {
        page.results.push_back(std::move(shown.results[k]));
        // Keys come from the UTF-8 reading rather than the converted copy, so they do not depend
        // on the system-text conversion.
        page.resultKeys.push_back(SeenKey(read.results[k]));
    }
    // A page of results seen before is how the engine shows its page limit.
    page.repeatsEnd = true;
    page.nextLink = read.nextPageLink;
    page.nextNumber = read.nextPageNumber;
    return page;
}

std::int32_t CurrentDialect::pageNumberOf(std::string_view url) const {
    return PageNumberOfLink(url);
}

}  // namespace tavrinel::serp
