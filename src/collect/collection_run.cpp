#include "collect/collection_run.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "collect/concurrent_link_resolver.h"
#include "collect/current_result_resolver.h"
#include "collect/link_resolver.h"
#include "collect/pacer_turns.h"
#include "collect/page_ahead.h"
#include "collect/results_page_parser.h"
#include "collect/run_notes.h"
#include "collect/site_origin.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "collect/url_host.h"
#include "net/page_fetcher.h"
#include "text/charset_converter.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/url_encode.h"

namespace tavrinel::collect {
namespace {

// A fetched page as system text, cut at its first NUL byte.
text::Text PageText(const text::ByteBuffer& body) {
    text::Text page = text::ConvertCharset(body);
    if (const auto nul = page.find('\0'); nul != text::Text::npos) {
        page.resize(nul);
    }
    return page;
}

// What makes two results of a run the same: the same usable landing address, or else the same
// redirect link.
std::string SeenKey(const CurrentResult& result) {
    return result.landingUrl.empty() ? "link " + result.redirectLink : "mu " + result.landingUrl;
}

}  // namespace

CollectionRun::CollectionRun(RunControls& controls, ResultsList& results,
                             CollectionSettings settings, RunActivity* activity)
    : controls_(&controls),
      results_(&results),
      settings_(std::move(settings)),
      activityToken_(activity != nullptr ? activity->enter() : RunActivity::Token()) {}

RunEnd CollectionRun::run() {
    const text::Text keyword = controls_->keywordText();
    const text::Text encodedKeyword = text::UrlEncode(keyword, true, true);
    const std::int32_t pageCount = TextToInt(controls_->pageCountText());
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    controls_->resetPageCounter();
    const RunEnd end = collect(encodedKeyword, pageCount);
    activityToken_.release();
    controls_->setStartButtonCaption(ui::StartCaption());
    controls_->showMessage(ui::RunStoppedMessage());
    return end;
}

RunEnd CollectionRun::collect(const text::Text& encodedKeyword, std::int32_t pageCount) {
    endCause_ = {};
    text::Text url = settings_.searchUrlTemplate;
    if (text::FindText(url, ui::KeywordPlaceholder()) == text::kNotFound) {
        return RunEnd::kNoPlaceholder;
    }
    url = text::ReplaceText(url, ui::KeywordPlaceholder(), encodedKeyword);
    return settings_.profile == Profile::kClassic ? collectClassic(std::move(url), pageCount)
                                                  : collectCurrent(std::move(url), pageCount);
}

net::PageRequestStyle CollectionRun::pageStyle(const text::Text& referer) const {
    net::PageRequestStyle style;
    style.browserLike = settings_.profile == Profile::kCurrent;
    style.userAgent = settings_.userAgent;
    if (style.browserLike) {
        style.referer = referer;
    }
    return style;
}

net::FetchResult CollectionRun::fetchPage(const text::Text& url, const text::Text& referer) {
    net::FetchResult fetched =
        net::PageFetcher::fetchStyled(url, pageStyle(referer), settings_.limits.page);
    lastPageOutcome_ = fetched.outcome;
    return fetched;
}

RunEnd CollectionRun::collectClassic(text::Text url, std::int32_t pageCount) {
    net::FetchResult fetched = fetchPage(url, {});
    text::Text page = PageText(fetched.body);

    LinkResolver resolver(*results_, settings_.limits.link, settings_.limits.linkTimeoutSeconds);
    PacerTurns turns(settings_.pacer);
    text::TextList entries;
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = 1; i <= pageCount; ++i) {
        if (controls_->stopRequested()) {
            return RunEnd::kStopped;
        }
        ResultsPageParser::extractEntries(page, entries);
        if (entries.size() > settings_.limits.maxEntriesPerPage) {
            controls_->note(
                ui::EntriesSkippedNote(url, entries.size(), settings_.limits.maxEntriesPerPage));
            entries.resize(settings_.limits.maxEntriesPerPage);
        }
        if (i == 1) {
            controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                        ResultsPageParser::extractResultCount(page));
        }
        const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
        const bool concurrent = settings_.parallel > 1;
        // The page after this one is the page one request at a time would fetch next; with
        // several requests it comes in while this page's links resolve.
        std::optional<PageAhead> ahead;
        if (concurrent && next.linkCount != 0) {
            ahead.emplace(
                [nextUrl = settings_.searchSiteRoot + next.link, style = pageStyle({}),
                 limits = settings_.limits.page] {
                    return net::PageFetcher::fetchStyled(nextUrl, style, limits);
                },
                turns);
        }
        if (concurrent) {
            ConcurrentLinkResolver(*results_, resolver, settings_.parallel, turns)
                .resolveAll(entries);
        } else {
            for (const text::Text& entry : entries) {
                resolver.resolve(entry);
            }
        }
        if (next.linkCount == 0) {
            // The message stays as it always was; the cause is for the front ends.
            endCause_ = DecidePageCause(url, fetched.outcome, ReadCurrentPage(fetched.body),
                                        !entries.empty());
            if (endCause_.cause == EndCause::kNone) {
                endCause_ = {EndCause::kNoPagerLink, "a page with results but no pager link"};
            } else if (endCause_.cause == EndCause::kUnrecognised) {
                endCause_.detail = SaveUnrecognisedPage(fetched.body).value_or("");
            }
            controls_->showMessage(ui::NoPagerLinkMessage());
            return RunEnd::kNoPagerLink;
        }
        url = settings_.searchSiteRoot + next.link;
        if (!KeepsSiteOrigin(settings_.searchSiteRoot, url)) {
            controls_->showMessage(ui::ForeignNextPageMessage(url), MessageIcon::kError);
            return RunEnd::kForeignNextPage;
        }
        if (ahead) {
            fetched = ahead->take();
            lastPageOutcome_ = fetched.outcome;
        } else {
            fetched = fetchPage(url, {});
        }
        page = PageText(fetched.body);
        controls_->raisePageFeedback(ResultsPageParser::pageNumberOf(url));
    }
    return RunEnd::kPageCountReached;
}

void CollectionRun::visitSiteRootOnce(const text::Text& searchUrl) {
    const text::Text host = HostWithPort(searchUrl);
    const std::string_view hostName = std::string_view(host).substr(0, host.rfind(':'));
    if (host.empty() || net::PageFetcher::holdsCookieFor(hostName)) {
        return;
    }
    net::PageRequestStyle style;
    style.browserLike = true;
    style.userAgent = settings_.userAgent;
    net::PageFetcher::fetchStyled(settings_.searchSiteRoot + "/", style);
}

RunEnd CollectionRun::endEarly(RunEndCause cause, const text::ByteBuffer& body) {
    if (cause.cause == EndCause::kUnrecognised) {
        cause.detail = SaveUnrecognisedPage(body).value_or("");
    }
    endCause_ = std::move(cause);
    controls_->showMessage(EarlyEndMessage(endCause_.cause));
    return RunEnd::kNoPagerLink;
}

RunEnd CollectionRun::collectCurrent(text::Text url, std::int32_t pageCount) {
    visitSiteRootOnce(url);
    net::FetchResult fetched = fetchPage(url, {});

    const std::string userAgent =
        settings_.userAgent.empty() ? std::string(net::kBrowserUserAgent) : settings_.userAgent;
    CurrentResultResolver currentResolver(*results_, {userAgent, {}});
    LinkResolver legacyResolver(*results_, settings_.limits.link,
                                settings_.limits.linkTimeoutSeconds);
    std::unordered_set<std::string> seen;
    text::TextList entries;
    for (std::int64_t i = 1; i <= pageCount; ++i) {
        if (controls_->stopRequested()) {
            return RunEnd::kStopped;
        }
        const CurrentPage read = ReadCurrentPage(fetched.body);
        const text::Text page = PageText(fetched.body);
        ResultsPageParser::extractEntries(page, entries);
        const ResultsPageParser::NextPageLink legacyNext =
            ResultsPageParser::extractNextPageLink(page);
        RunEndCause cause = DecidePageCause(url, fetched.outcome, read,
                                            !entries.empty() || legacyNext.linkCount > 0);
        if (cause.cause != EndCause::kNone) {
            if (i == 1) {
                controls_->setWindowCaption(ui::WindowTitle() + "  ");
            }
            return endEarly(std::move(cause), fetched.body);
        }

        text::Text nextUrl;
        std::int32_t nextNumber = 0;
        if (read.organicContainers == 0) {
            // A page in the legacy layout: read as the classic profile reads it.
            if (i == 1) {
                controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                            ResultsPageParser::extractResultCount(page));
            }
            if (entries.size() > settings_.limits.maxEntriesPerPage) {
                controls_->note(ui::EntriesSkippedNote(url, entries.size(),
                                                       settings_.limits.maxEntriesPerPage));
                entries.resize(settings_.limits.maxEntriesPerPage);
            }
            for (const text::Text& entry : entries) {
                legacyResolver.resolve(entry);
            }
            if (legacyNext.linkCount == 0) {
                return endEarly({EndCause::kNoPagerLink, "a page with results but no pager link"},
                                fetched.body);
            }
            nextUrl = settings_.searchSiteRoot + legacyNext.link;
            nextNumber = ResultsPageParser::pageNumberOf(nextUrl);
        } else {
            const CurrentPage shown = InSystemText(read);
            if (i == 1) {
                controls_->setWindowCaption(ui::WindowTitle() + "  " + shown.resultCount);
            }
            currentResolver.setReferer(url);
            bool anyNew = false;
            for (std::size_t k = 0; k < read.results.size() && k < shown.results.size(); ++k) {
                if (seen.insert(SeenKey(read.results[k])).second) {
                    anyNew = true;
                    currentResolver.resolve(shown.results[k]);
                }
            }
            // A page of results seen before is how the engine shows its page limit.
            if (!anyNew || read.nextPageLink.empty()) {
                controls_->raisePageFeedback(0);  // never above the number shown: the last page
                return RunEnd::kStopped;
            }
            nextUrl = settings_.searchSiteRoot + read.nextPageLink;
            nextNumber = read.nextPageNumber;
        }
        if (!KeepsSiteOrigin(settings_.searchSiteRoot, nextUrl)) {
            controls_->showMessage(ui::ForeignNextPageMessage(nextUrl), MessageIcon::kError);
            return RunEnd::kForeignNextPage;
        }
        const text::Text referer = url;
        url = std::move(nextUrl);
        fetched = fetchPage(url, referer);
        controls_->raisePageFeedback(nextNumber);
    }
    return RunEnd::kPageCountReached;
}

}  // namespace tavrinel::collect
