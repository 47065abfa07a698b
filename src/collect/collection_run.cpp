#include "collect/collection_run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "collect/concurrent_link_resolver.h"
#include "collect/current_result_resolver.h"
#include "collect/link_resolver.h"
#include "collect/pacer_turns.h"
#include "collect/page_ahead.h"
#include "collect/page_counter.h"
#include "collect/results_page_parser.h"
#include "collect/resume_point.h"
#include "collect/run_notes.h"
#include "collect/site_origin.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "collect/url_host.h"
#include "collect/verification_backoff.h"
#include "collect/verification_check.h"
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

// Rows first..rowCount-1 of the list, as a page hands them to a recorder.
std::vector<ResultRow> RowsFrom(const ResultsList& results, int first) {
    std::vector<ResultRow> rows;
    for (int row = first; row < results.rowCount(); ++row) {
        rows.push_back({results.cell(row, kIdColumn), results.cell(row, kTitleColumn),
                        results.cell(row, kLandingUrlColumn), results.cell(row, kDomainColumn)});
    }
    return rows;
}

}  // namespace

CollectionRun::CollectionRun(RunControls& controls, ResultsList& results,
                             CollectionSettings settings, RunActivity* activity)
    : controls_(&controls),
      results_(&results),
      settings_(std::move(settings)),
      activityToken_(activity != nullptr ? activity->enter() : RunActivity::Token()) {}

RunEnd CollectionRun::run(const text::Text& startUrl, std::int32_t pagesDone) {
    const text::Text keyword = controls_->keywordText();
    const text::Text encodedKeyword = text::UrlEncode(keyword, true, true);
    const std::int32_t pageCount = TextToInt(controls_->pageCountText());
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    controls_->resetPageCounter();
    const RunEnd end = collect(encodedKeyword, pageCount, startUrl, pagesDone);
    activityToken_.release();
    controls_->setStartButtonCaption(ui::StartCaption());
    controls_->showMessage(ui::RunStoppedMessage());
    return end;
}

RunEnd CollectionRun::collect(const text::Text& encodedKeyword, std::int32_t pageCount,
                              const text::Text& startUrl, std::int32_t pagesDone) {
    endCause_ = {};
    blocked_ = false;
    lastPageRecorded_ = false;
    text::Text url = OnSiteOrigin(settings_.searchSiteRoot, startUrl);
    if (url.empty()) {
        url = settings_.searchUrlTemplate;
        if (text::FindText(url, ui::KeywordPlaceholder()) == text::kNotFound) {
            return RunEnd::kNoPlaceholder;
        }
        url = text::ReplaceText(url, ui::KeywordPlaceholder(), encodedKeyword);
        pagesDone = 0;
    }
    return settings_.profile == Profile::kClassic
               ? collectClassic(std::move(url), pageCount, pagesDone)
               : collectCurrent(std::move(url), pageCount, pagesDone);
}

std::optional<net::FetchResult> CollectionRun::fetchPaced(const text::Text& url,
                                                          const text::Text& referer,
                                                          std::int64_t pageNumber, bool useBackoff,
                                                          PageAhead* ahead) {
    for (;;) {
        net::FetchResult fetched;
        if (ahead != nullptr) {
            // Already fetched, after its own turn; asked again below like any other page.
            fetched = ahead->take();
            lastPageOutcome_ = fetched.outcome;
            ahead = nullptr;
        } else if (!WaitForTurn(pacer(), hooks_.interrupt)) {
            return std::nullopt;
        } else {
            fetched = fetchPage(url, referer);
        }
        if (hooks_.interrupt != nullptr && hooks_.interrupt->load()) {
            return std::nullopt;  // a page asked after a stop is never read, nor recorded
        }
        switch (afterFetch(fetched, pageNumber, useBackoff)) {
            case AfterFetch::kKeep:
                return fetched;
            case AfterFetch::kInterrupted:
                return std::nullopt;
            case AfterFetch::kAskAgain:
                break;
        }
    }
}

CollectionRun::AfterFetch CollectionRun::afterFetch(const net::FetchResult& fetched,
                                                    std::int64_t pageNumber, bool useBackoff) {
    if (hooks_.backoff == nullptr || !useBackoff) {
        return AfterFetch::kKeep;
    }
    const std::string_view body(fetched.body.data(), fetched.body.size());
    if (!IsVerificationPage(fetched.outcome.finalUrl, ReadCurrentPage(body))) {
        hooks_.backoff->pageAnswered();
        return AfterFetch::kKeep;
    }
    if (hooks_.backoff->waitBeforeAskingAgain("page " + std::to_string(pageNumber))) {
        return AfterFetch::kAskAgain;
    }
    if (hooks_.interrupt != nullptr && hooks_.interrupt->load()) {
        return AfterFetch::kInterrupted;
    }
    blocked_ = true;
    return AfterFetch::kKeep;
}

RunEnd CollectionRun::ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause) {
    if (hooks_.recorder != nullptr && !hooks_.recorder->keywordEnded(keywordEnd, cause)) {
        return RunEnd::kRecordFailed;
    }
    return end;
}

RunEnd CollectionRun::stoppedOrDone() {
    // The window's stop button and the last page both read as a stop: only a keyword whose
    // last page was recorded is done; any other stop leaves it to go on from its next page.
    const bool interrupted =
        (hooks_.interrupt != nullptr && hooks_.interrupt->load()) || !lastPageRecorded_;
    return ended(RunEnd::kStopped, interrupted ? KeywordEnd::kInterrupted : KeywordEnd::kDone, {});
}

bool CollectionRun::record(std::int64_t pageNumber, int firstRow, std::string_view nextUrl,
                           bool lastPage, std::span<const std::string> seenKeys) {
    lastPageRecorded_ = lastPage;
    return hooks_.recorder == nullptr ||
           hooks_.recorder->pageDone(static_cast<int>(pageNumber), RowsFrom(*results_, firstRow),
                                     seenKeys, nextUrl, lastPage);
}

net::FetchLimits CollectionRun::pageLimits() const {
    net::FetchLimits limits = settings_.limits.page;
    limits.cancel = hooks_.interrupt;
    return limits;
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

void CollectionRun::capEntries(const text::Text& url, text::TextList& entries) {
    if (entries.size() > settings_.limits.maxEntriesPerPage) {
        controls_->note(
            ui::EntriesSkippedNote(url, entries.size(), settings_.limits.maxEntriesPerPage));
        entries.resize(settings_.limits.maxEntriesPerPage);
    }
}

void CollectionRun::resolveEntries(const text::TextList& entries, LinkResolver& resolver,
                                   PacerTurns& turns) {
    if (settings_.parallel > 1) {
        ConcurrentLinkResolver(*results_, resolver, settings_.parallel, turns).resolveAll(entries);
    } else {
        for (const text::Text& entry : entries) {
            resolver.resolve(entry);
        }
    }
}

void CollectionRun::startAhead(std::optional<PageAhead>& ahead, const text::Text& url,
                               const text::Text& referer, PacerTurns& turns) const {
    ahead.emplace(
        [url, style = pageStyle(referer), limits = pageLimits()] {
            return net::PageFetcher::fetchStyled(url, style, limits);
        },
        turns);
}

net::FetchResult CollectionRun::fetchPage(const text::Text& url, const text::Text& referer) {
    net::FetchResult fetched = net::PageFetcher::fetchStyled(url, pageStyle(referer), pageLimits());
    lastPageOutcome_ = fetched.outcome;
    return fetched;
}

RunEnd CollectionRun::collectClassic(text::Text url, std::int32_t pageCount,
                                     std::int32_t pagesDone) {
    std::optional<net::FetchResult> paced = fetchPaced(url, {}, std::int64_t{pagesDone} + 1, true);
    if (!paced) {
        return stoppedOrDone();
    }
    net::FetchResult fetched = std::move(*paced);
    text::Text page = PageText(fetched.body);
    // The page counter's number as the run reports it, so that a page is known to be the last
    // before it is recorded; a resumed run reports its first page as the one before did.
    std::int32_t shownNumber = 0;
    if (pagesDone > 0) {
        shownNumber = ResultsPageParser::pageNumberOf(url);
        controls_->raisePageFeedback(shownNumber);
    }

    LinkResolver resolver(*results_, settings_.limits.link, settings_.limits.linkTimeoutSeconds);
    resolver.setPacer(pacer(), hooks_.interrupt);
    PacerTurns turns(pacer());
    text::TextList entries;
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = std::int64_t{pagesDone} + 1; i <= pageCount; ++i) {
        if (blocked_) {
            endCause_ = {EndCause::kVerification, "still asked after every cool-down"};
            return ended(RunEnd::kBlocked, KeywordEnd::kBlocked, "verification");
        }
        if (controls_->stopRequested()) {
            return stoppedOrDone();
        }
        const int firstRow = results_->rowCount();
        ResultsPageParser::extractEntries(page, entries);
        capEntries(url, entries);
        if (i == 1) {
            controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                        ui::OnOneLine(ResultsPageParser::extractResultCount(page)));
        }
        const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
        const text::Text nextUrl =
            next.linkCount != 0 ? settings_.searchSiteRoot + next.link : text::Text{};
        const bool foreign =
            next.linkCount != 0 && !KeepsSiteOrigin(settings_.searchSiteRoot, nextUrl);
        // The page after this one is the page one request at a time would fetch next; with
        // several requests it comes in while this page's links resolve. A page away from the
        // site is never asked for, not even ahead.
        std::optional<PageAhead> ahead;
        if (settings_.parallel > 1 && next.linkCount != 0 && !foreign) {
            startAhead(ahead, nextUrl, {}, turns);
        }
        resolveEntries(entries, resolver, turns);
        if (next.linkCount == 0) {
            // The message stays as it always was; the cause is for the front ends.
            endCause_ = DecidePageCause(url, fetched.outcome, ReadCurrentPage(fetched.body),
                                        !entries.empty());
            if (endCause_.cause == EndCause::kNone) {
                endCause_ = {EndCause::kNoPagerLink, "a page with results but no pager link"};
            } else if (endCause_.cause == EndCause::kUnrecognised) {
                endCause_.detail = SaveUnrecognisedPage(fetched.body);
            }
            const bool anyRows = results_->rowCount() > firstRow;
            if (anyRows && !record(i, firstRow, {}, true)) {
                return RunEnd::kRecordFailed;
            }
            controls_->showMessage(ui::NoPagerLinkMessage());
            return ended(RunEnd::kNoPagerLink, anyRows ? KeywordEnd::kDone : KeywordEnd::kFailed,
                         EndCauseName(endCause_.cause));
        }
        if (foreign) {
            return endAtForeignNextPage(i, firstRow, nextUrl);
        }
        url = nextUrl;
        const std::int32_t nextNumber = ResultsPageParser::pageNumberOf(url);
        const bool lastPage = i == pageCount || DecidePageFeedback(shownNumber, nextNumber) ==
                                                    PageFeedback::kLastPage;
        if (!record(i, firstRow, url, lastPage)) {
            return RunEnd::kRecordFailed;
        }
        shownNumber = std::max(shownNumber, nextNumber);
        // The page after the last is only read for the page counter: not worth a cool-down.
        paced = fetchPaced(url, {}, i + 1, !lastPage, ahead ? &*ahead : nullptr);
        if (!paced) {
            return lastPage ? RunEnd::kStopped : stoppedOrDone();
        }
        fetched = std::move(*paced);
        page = PageText(fetched.body);
        controls_->raisePageFeedback(nextNumber);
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
    if (WaitForTurn(pacer(), hooks_.interrupt)) {
        net::PageFetcher::fetchStyled(settings_.searchSiteRoot + "/", style, pageLimits());
    }
}

RunEnd CollectionRun::endEarly(RunEndCause cause, const text::ByteBuffer& body) {
    if (cause.cause == EndCause::kUnrecognised) {
        cause.detail = SaveUnrecognisedPage(body);
    }
    endCause_ = std::move(cause);
    controls_->showMessage(EarlyEndMessage(endCause_.cause));
    return RunEnd::kNoPagerLink;
}

RunEnd CollectionRun::endAtForeignNextPage(std::int64_t pageNumber, int firstRow,
                                           const text::Text& nextUrl,
                                           std::span<const std::string> seenKeys) {
    // Recorded before the message, which a window holds open until it is closed.
    if (!record(pageNumber, firstRow, {}, true, seenKeys)) {
        return RunEnd::kRecordFailed;
    }
    controls_->showMessage(ui::ForeignNextPageMessage(nextUrl), MessageIcon::kError);
    return ended(RunEnd::kForeignNextPage, KeywordEnd::kFailed, "foreign-next-page");
}

RunEnd CollectionRun::collectCurrent(text::Text url, std::int32_t pageCount,
                                     std::int32_t pagesDone) {
    if (pagesDone >= pageCount) {
        // Nothing left to ask: today's profile never fetches a page it will not read.
        if (pagesDone > 0) {
            controls_->raisePageFeedback(ResumedPageNumber(Profile::kCurrent, url));
        }
        return RunEnd::kPageCountReached;
    }
    visitSiteRootOnce(url);
    std::optional<net::FetchResult> paced = fetchPaced(url, {}, std::int64_t{pagesDone} + 1, true);
    if (!paced) {
        return stoppedOrDone();
    }
    net::FetchResult fetched = std::move(*paced);
    // As in the classic loop: the counter's number, known before a page is recorded.
    std::int32_t shownNumber = 0;
    if (pagesDone > 0) {
        shownNumber = ResumedPageNumber(Profile::kCurrent, url);
        controls_->raisePageFeedback(shownNumber);
    }

    const std::string userAgent =
        settings_.userAgent.empty() ? std::string(net::kBrowserUserAgent) : settings_.userAgent;
    CurrentResultResolver currentResolver(*results_, {userAgent, {}});
    PacerTurns turns(pacer());
    currentResolver.setPacer(pacer(), hooks_.interrupt);
    LinkResolver legacyResolver(*results_, settings_.limits.link,
                                settings_.limits.linkTimeoutSeconds);
    legacyResolver.setPacer(pacer(), hooks_.interrupt);
    // A resumed keyword knows what its earlier pages held, so the engine's repeat of the last
    // of them ends it as it would have ended the run that was broken off.
    std::unordered_set<std::string> seen(seenBefore_.begin(), seenBefore_.end());
    std::vector<std::string> pageKeys;  // what this page adds to seen
    text::TextList entries;
    for (std::int64_t i = std::int64_t{pagesDone} + 1; i <= pageCount; ++i) {
        if (blocked_) {
            endEarly({EndCause::kVerification, "still asked after every cool-down"}, fetched.body);
            return ended(RunEnd::kBlocked, KeywordEnd::kBlocked, "verification");
        }
        if (controls_->stopRequested()) {
            return stoppedOrDone();
        }
        const int firstRow = results_->rowCount();
        pageKeys.clear();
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
            const std::string name(EndCauseName(cause.cause));
            return ended(endEarly(std::move(cause), fetched.body), KeywordEnd::kFailed, name);
        }

        text::Text nextUrl;
        std::int32_t nextNumber = 0;
        const bool concurrent = settings_.parallel > 1;
        // Whether this page is the run's last, the next one being nextNumber: the page count, or
        // the counter's verdict on that number.
        const auto lastPageBefore = [&](std::int32_t number) {
            return i == pageCount ||
                   DecidePageFeedback(shownNumber, number) == PageFeedback::kLastPage;
        };
        // With several requests the page one request at a time would fetch next comes in while
        // this page's links resolve, and only that page; unlike the classic loop, never the
        // page after the last.
        std::optional<PageAhead> ahead;
        const auto fetchAheadWhenDue = [&](const text::Text& candidate, std::int32_t number) {
            if (concurrent && KeepsSiteOrigin(settings_.searchSiteRoot, candidate) &&
                !lastPageBefore(number)) {
                startAhead(ahead, candidate, url, turns);
            }
        };
        if (read.organicContainers == 0) {
            // A page in the legacy layout: read as the classic profile reads it.
            if (i == 1) {
                controls_->setWindowCaption(
                    ui::WindowTitle() + "  " +
                    ui::OnOneLine(ResultsPageParser::extractResultCount(page)));
            }
            capEntries(url, entries);
            if (legacyNext.linkCount != 0) {
                const text::Text candidate = settings_.searchSiteRoot + legacyNext.link;
                fetchAheadWhenDue(candidate, ResultsPageParser::pageNumberOf(candidate));
            }
            resolveEntries(entries, legacyResolver, turns);
            if (legacyNext.linkCount == 0) {
                const bool anyRows = results_->rowCount() > firstRow;
                if (anyRows && !record(i, firstRow, {}, true)) {
                    return RunEnd::kRecordFailed;
                }
                return ended(
                    endEarly({EndCause::kNoPagerLink, "a page with results but no pager link"},
                             fetched.body),
                    anyRows ? KeywordEnd::kDone : KeywordEnd::kFailed, "no-pager-link");
            }
            nextUrl = settings_.searchSiteRoot + legacyNext.link;
            nextNumber = ResultsPageParser::pageNumberOf(nextUrl);
        } else {
            const CurrentPage shown = InSystemText(read);
            if (i == 1) {
                controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                            ui::OnOneLine(shown.resultCount));
            }
            currentResolver.setReferer(url);
            std::vector<CurrentResult> fresh;
            for (std::size_t k = 0; k < read.results.size() && k < shown.results.size(); ++k) {
                std::string key = SeenKey(read.results[k]);
                if (seen.insert(key).second) {
                    fresh.push_back(shown.results[k]);
                    pageKeys.push_back(std::move(key));
                }
            }
            const bool anyNew = !fresh.empty();
            if (anyNew && !read.nextPageLink.empty()) {
                fetchAheadWhenDue(settings_.searchSiteRoot + read.nextPageLink,
                                  read.nextPageNumber);
            }
            if (concurrent) {
                currentResolver.resolveAll(fresh, settings_.parallel, turns);
            } else {
                for (const CurrentResult& result : fresh) {
                    currentResolver.resolve(result);
                }
            }
            // A page of results seen before is how the engine shows its page limit.
            if (!anyNew || read.nextPageLink.empty()) {
                if (!record(i, firstRow, {}, true, pageKeys)) {
                    return RunEnd::kRecordFailed;
                }
                controls_->raisePageFeedback(0);  // never above the number shown: the last page
                return ended(RunEnd::kStopped, KeywordEnd::kDone, {});
            }
            nextUrl = settings_.searchSiteRoot + read.nextPageLink;
            nextNumber = read.nextPageNumber;
        }
        if (!KeepsSiteOrigin(settings_.searchSiteRoot, nextUrl)) {
            return endAtForeignNextPage(i, firstRow, nextUrl, pageKeys);
        }
        const bool lastPage = lastPageBefore(nextNumber);
        if (!record(i, firstRow, nextUrl, lastPage, pageKeys)) {
            return RunEnd::kRecordFailed;
        }
        shownNumber = std::max(shownNumber, nextNumber);
        if (lastPage) {
            // The classic loop fetches the page after the last only for the counter; its number
            // is the next link's, so the counter reads the same without that request.
            controls_->raisePageFeedback(nextNumber);
            return i == pageCount ? RunEnd::kPageCountReached : stoppedOrDone();
        }
        const text::Text referer = url;
        url = std::move(nextUrl);
        paced = fetchPaced(url, referer, i + 1, true, ahead ? &*ahead : nullptr);
        if (!paced) {
            return stoppedOrDone();
        }
        fetched = std::move(*paced);
        controls_->raisePageFeedback(nextNumber);
    }
    return RunEnd::kPageCountReached;
}

}  // namespace tavrinel::collect
