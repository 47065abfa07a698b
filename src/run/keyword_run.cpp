#include "run/keyword_run.h"

#include <unordered_set>
#include <utility>

#include "run/concurrent_link_resolver.h"
#include "run/current_result_resolver.h"
#include "run/link_resolver.h"
#include "run/pacer_turns.h"
#include "run/page_ahead.h"
#include "run/page_feedback.h"
#include "run/search_filters.h"
#include "run/verification_backoff.h"
#include "serp/page_cause.h"
#include "serp/site_origin.h"
#include "serp/url_host.h"
#include "text/find_text.h"

namespace tavrinel::run {
namespace {

// The engine serves about 760 results of a search (76 pages of 10): a last page that far on is
// its cap, not the end of the keyword's results.
constexpr std::int64_t kCapLastOffset = 700;

}  // namespace

void KeywordRun::PageRows::begin(RunObserver& observer) {
    const std::lock_guard lock(mutex_);
    observer_ = &observer;
    slots_.clear();
    rows_.clear();
}

int KeywordRun::PageRows::beginRow(const text::Text& title, const text::Text& link) {
    const std::lock_guard lock(mutex_);
    slots_.push_back(observer_->rowAppended(title, link));
    ResultRow row;
    row.id = slots_.back().id;
    rows_.push_back(std::move(row));
    ++appended_;
    return static_cast<int>(rows_.size()) - 1;
}

void KeywordRun::PageRows::fillRow(int row, const ResultRow& cells) {
    const std::lock_guard lock(mutex_);
    ResultRow& kept = rows_.at(static_cast<std::size_t>(row));
    const text::Text id = kept.id;
    kept = cells;
    kept.id = id;
    observer_->rowFilled(slots_[static_cast<std::size_t>(row)], kept);
}

std::vector<ResultRow> KeywordRun::PageRows::rows() const {
    const std::lock_guard lock(mutex_);
    return rows_;
}

bool KeywordRun::PageRows::empty() const {
    const std::lock_guard lock(mutex_);
    return rows_.empty();
}

std::int64_t KeywordRun::PageRows::appended() const {
    const std::lock_guard lock(mutex_);
    return appended_;
}

KeywordRun::KeywordRun(CollectionSettings settings, RunPorts ports)
    : settings_(std::move(settings)), dialect_(serp::DialectOf(settings_.profile)), ports_(ports) {}

RunOutcome KeywordRun::run(const RunRequest& request, RunObserver& observer, StopToken stop) {
    observer_ = &observer;
    stop_ = stop;
    outcome_ = {};
    outcome_.causeShown = dialect_.namesEndCause();
    blocked_ = false;
    lastPageRecorded_ = false;
    counterSaysLast_ = false;
    counterShown_ = 0;
    pageRows_.begin(observer);
    const std::int64_t rowsBefore = pageRows_.appended();
    seen_.clear();
    capReached_ = false;
    firstWalk_ = true;
    pageBase_ = 0;
    lastPageNumber_ = request.pagesDone;
    const bool splits = settings_.splitDays > 0;
    deferKeywordEnd_ = splits && ports_.recorder != nullptr;
    pendingKeywordEnd_.reset();
    distinctRows_.reset();
    if (splits) {
        distinctRows_.emplace(pageRows_);
    }
    observer.runStarted();
    outcome_.end = walk(request, settings_.filters.days);
    if (splits && capReached_) {
        outcome_.end = walkWindows(request, outcome_.end);
    }
    if (pendingKeywordEnd_) {
        deferKeywordEnd_ = false;
        const RunEnd end =
            ended(outcome_.end, pendingKeywordEnd_->first, pendingKeywordEnd_->second);
        outcome_.end = end;
    }
    outcome_.rows = pageRows_.appended() - rowsBefore;
    observer.runEnded(outcome_);
    return outcome_;
}

RunEnd KeywordRun::walk(const RunRequest& request, const std::optional<DayRange>& window) {
    std::int32_t pagesDone = request.pagesDone;
    text::Text url = serp::OnSiteOrigin(settings_.searchSiteRoot, request.startUrl);
    if (url.empty()) {
        if (text::FindText(settings_.searchUrlTemplate, KeywordPlaceholder()) == text::kNotFound) {
            return RunEnd::kNoPlaceholder;
        }
        SearchFilters filters = settings_.filters;
        filters.days = window;
        url = FirstPageUrl(settings_.searchUrlTemplate, KeywordPlaceholder(), request.keyword,
                           filters);
        pagesDone = 0;
    }
    return walkPages(std::move(url), request.pageCount, pagesDone, request.seenBefore);
}

RunEnd KeywordRun::walkWindows(const RunRequest& request, RunEnd firstEnd) {
    // Only a walk that ended as the engine ends a keyword goes on in windows: not a stop, a
    // block, a foreign next page or a failed record.
    const bool ordinaryEnd =
        firstEnd == RunEnd::kPageCountReached || firstEnd == RunEnd::kNoPagerLink ||
        (firstEnd == RunEnd::kStopped && outcome_.keyword == KeywordEnd::kDone);
    if (!ordinaryEnd) {
        return firstEnd;
    }
    RunRequest fresh = request;  // every window starts at its own first page
    fresh.startUrl.clear();
    fresh.pagesDone = 0;
    const DayRange bounds =
        settings_.filters.days.value_or(DayRange{SplitFloorDay(), EngineToday()});
    RunEnd end = firstEnd;
    firstWalk_ = false;
    for (const DayRange& window : SplitWindows(bounds, settings_.splitDays)) {
        if (stop_.stopRequested() || (ports_.interrupt != nullptr && ports_.interrupt->load())) {
            break;
        }
        const RunOutcome before = outcome_;
        const auto pendingBefore = pendingKeywordEnd_;
        const std::int64_t rowsBefore = pageRows_.appended();
        pageBase_ = lastPageNumber_;  // after a resume's kept pages as well
        counterSaysLast_ = false;
        counterShown_ = 0;
        lastPageRecorded_ = false;
        const RunEnd windowEnd = walk(fresh, window);
        const bool windowOrdinary =
            windowEnd == RunEnd::kPageCountReached || windowEnd == RunEnd::kNoPagerLink ||
            (windowEnd == RunEnd::kStopped && outcome_.keyword == KeywordEnd::kDone);
        if (!windowOrdinary) {
            return windowEnd;
        }
        if (pageRows_.appended() == rowsBefore) {
            // A window without a new row ends the split; the keyword ends as its last
            // productive walk did, not with this window's (perhaps empty) page.
            outcome_.cause = before.cause;
            outcome_.keyword = before.keyword;
            outcome_.foreignNextPage = before.foreignNextPage;
            pendingKeywordEnd_ = pendingBefore;
            break;
        }
        end = windowEnd;
    }
    return end;
}

void KeywordRun::reportCounter(std::int32_t number) {
    observer_->pageCounter(number);
    if (DecidePageFeedback(counterShown_, number) == PageFeedback::kShowNumber) {
        counterShown_ = number;
    } else {
        counterSaysLast_ = true;
    }
}

bool KeywordRun::lastPageBefore(std::int64_t pageIndex, std::int32_t pageCount,
                                std::int32_t number) const {
    return pageIndex == pageCount ||
           DecidePageFeedback(counterShown_, number) == PageFeedback::kLastPage;
}

RunEnd KeywordRun::walkPages(text::Text url, std::int32_t pageCount, std::int32_t pagesDone,
                             const std::vector<std::string>& seenBefore) {
    if (pagesDone >= pageCount && !dialect_.asksPageAfterLast()) {
        // Nothing left to ask: a page that will not be read is never fetched.
        if (pagesDone > 0) {
            reportCounter(dialect_.pageNumberOf(url));
        }
        return RunEnd::kPageCountReached;
    }
    if (dialect_.visitsSiteRoot()) {
        visitSiteRootOnce(url);
    }
    std::optional<net::FetchResult> paced = fetchPaced(url, {}, std::int64_t{pagesDone} + 1, true);
    if (!paced) {
        return stoppedOrDone();
    }
    net::FetchResult fetched = std::move(*paced);
    // A resumed run shows its first page's number as the run before it did, so that a page is
    // known to be the last before it is recorded.
    if (pagesDone > 0) {
        reportCounter(dialect_.pageNumberOf(url));
    }

    PacerTurns turns(pacer());
    // With split windows the legacy rows are told apart by where they land.
    RowSink& legacyRows =
        distinctRows_ ? static_cast<RowSink&>(*distinctRows_) : static_cast<RowSink&>(pageRows_);
    LinkResolver legacyResolver(legacyRows, settings_.limits.link,
                                settings_.limits.linkTimeoutSeconds);
    legacyResolver.setPacer(pacer(), ports_.interrupt);
    const auto linkUserAgent = [this] {
        const std::string agent = userAgent();
        return agent.empty() ? std::string(net::kBrowserUserAgent) : agent;
    };
    CurrentResultResolver currentResolver(pageRows_, {linkUserAgent(), {}});
    currentResolver.setPacer(pacer(), ports_.interrupt);
    const bool concurrent = settings_.parallel > 1;
    // A resumed keyword knows what its earlier pages held, so the engine's repeat of the last
    // of them ends it as it would have ended the run that was broken off.
    seen_.insert(seenBefore.begin(), seenBefore.end());
    std::unordered_set<std::string>& seen = seen_;
    std::vector<std::string> pageKeys;  // what this page adds to seen
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = std::int64_t{pagesDone} + 1; i <= pageCount; ++i) {
        if (blocked_) {
            return endEarly({serp::EndCause::kVerification, "still asked after every cool-down"},
                            fetched.body, KeywordEnd::kBlocked);
        }
        if (stopCheck()) {
            return stoppedOrDone();
        }
        pageRows_.begin(*observer_);
        pageKeys.clear();
        // The identity that fetched the page asks its links.
        legacyResolver.setIdentity(identity());
        currentResolver.setIdentity(identity(), linkUserAgent());
        const std::int64_t legacyPassedBefore = distinctRows_ ? distinctRows_->passed() : 0;
        serp::ReadPage page = dialect_.read(url, fetched);
        if (page.endsAtOnce) {
            if (i == 1 && firstWalk_) {
                observer_->firstPageRead({});
            }
            return endEarly(std::move(page.cause), fetched.body, KeywordEnd::kFailed);
        }
        capEntries(url, page.entries);
        if (i == 1 && firstWalk_) {
            observer_->firstPageRead(page.resultCount);
        }
        std::vector<serp::CurrentResult> fresh;
        for (std::size_t k = 0; k < page.results.size(); ++k) {
            if (seen.insert(page.resultKeys[k]).second) {
                fresh.push_back(std::move(page.results[k]));
                pageKeys.push_back(page.resultKeys[k]);
            }
        }
        const bool goesOn = !page.nextLink.empty() && (!page.repeatsEnd || !fresh.empty());
        const text::Text nextUrl = goesOn ? settings_.searchSiteRoot + page.nextLink : text::Text();
        const bool foreign = goesOn && !serp::KeepsSiteOrigin(settings_.searchSiteRoot, nextUrl);
        // With several requests the page one request at a time would fetch next comes in while
        // this page's links resolve, and only that page. A page away from the site is never
        // asked for, not even ahead.
        std::optional<PageAhead> ahead;
        if (concurrent && goesOn && !foreign &&
            (dialect_.asksPageAfterLast() || !lastPageBefore(i, pageCount, page.nextNumber))) {
            startAhead(ahead, nextUrl, url, turns);
        }
        if (concurrent) {
            ConcurrentLinkResolver(legacyRows, legacyResolver, settings_.parallel, turns)
                .resolveAll(page.entries);
        } else {
            for (const text::Text& entry : page.entries) {
                legacyResolver.resolve(entry);
            }
        }
        currentResolver.setReferer(url);
        if (concurrent) {
            currentResolver.resolveAll(fresh, settings_.parallel, turns);
        } else {
            for (const serp::CurrentResult& result : fresh) {
                currentResolver.resolve(result);
            }
        }
        // The engine's cap: it repeats results while still offering a next page, or its last
        // page lies as far on as the cap goes. The legacy reading sees a repeat only in its
        // rows, once they are told apart by landing address (with split windows).
        const bool legacyRepeat =
            distinctRows_ && !page.entries.empty() && distinctRows_->passed() == legacyPassedBefore;
        const bool repeated = !page.nextLink.empty() && page.repeatsEnd && fresh.empty();
        const bool engineEnds =
            !goesOn || (i < pageCount && DecidePageFeedback(counterShown_, page.nextNumber) ==
                                             PageFeedback::kLastPage);
        const bool lastAtCap = engineEnds && (!page.entries.empty() || !page.results.empty()) &&
                               ResultOffsetOf(url) >= kCapLastOffset;
        capReached_ = legacyRepeat || repeated || lastAtCap;
        if (goesOn && !foreign && legacyRepeat) {
            // Only rows seen before: with windows to go on in, this is the cap.
            if (!record(i, {}, true, pageKeys)) {
                return RunEnd::kRecordFailed;
            }
            reportCounter(0);
            return ended(RunEnd::kStopped, KeywordEnd::kDone, {});
        }
        if (!goesOn) {
            if (page.cause.cause == serp::EndCause::kNone) {
                // The engine's own last page.
                if (!record(i, {}, true, pageKeys)) {
                    return RunEnd::kRecordFailed;
                }
                reportCounter(0);  // never above the number shown: the last page
                return ended(RunEnd::kStopped, KeywordEnd::kDone, {});
            }
            const bool anyRows = !pageRows_.empty();
            if (anyRows && !record(i, {}, true, pageKeys)) {
                return RunEnd::kRecordFailed;
            }
            return endEarly(std::move(page.cause), fetched.body,
                            anyRows ? KeywordEnd::kDone : KeywordEnd::kFailed);
        }
        if (foreign) {
            return endAtForeignNextPage(i, nextUrl, pageKeys);
        }
        const bool lastPage = lastPageBefore(i, pageCount, page.nextNumber);
        if (!record(i, nextUrl, lastPage, pageKeys)) {
            return RunEnd::kRecordFailed;
        }
        if (lastPage && !dialect_.asksPageAfterLast()) {
            // The page after the last would be read for the counter alone; its number is the
            // next link's, so the counter reads the same without that request.
            reportCounter(page.nextNumber);
            return i == pageCount ? RunEnd::kPageCountReached : stoppedOrDone();
        }
        const text::Text referer = std::exchange(url, nextUrl);
        // The page after the last is only read for the page counter: not worth a cool-down.
        paced = fetchPaced(url, referer, i + 1, !lastPage, ahead ? &*ahead : nullptr);
        if (!paced) {
            return lastPage ? RunEnd::kStopped : stoppedOrDone();
        }
        fetched = std::move(*paced);
        reportCounter(page.nextNumber);
    }
    return RunEnd::kPageCountReached;
}

std::optional<net::FetchResult> KeywordRun::fetchPaced(const text::Text& url,
                                                       const text::Text& referer,
                                                       std::int64_t pageNumber, bool useBackoff,
                                                       PageAhead* ahead) {
    for (;;) {
        net::FetchResult fetched;
        if (ahead != nullptr) {
            // Already fetched, after its own turn; asked again below like any other page.
            fetched = ahead->take();
            outcome_.lastPageFetch = fetched.outcome;
            ahead = nullptr;
        } else if (!WaitForTurn(pacer(), ports_.interrupt)) {
            return std::nullopt;
        } else {
            fetched = fetchPage(url, referer);
        }
        if (ports_.interrupt != nullptr && ports_.interrupt->load()) {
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

KeywordRun::AfterFetch KeywordRun::afterIdentityFetch(const net::FetchResult& fetched,
                                                      bool handOn) {
    RunIdentity::Next next = RunIdentity::Next::kGiveUp;
    const bool refused = dialect_.isVerification(fetched);
    if (!refused && !fetched.outcome.completed() && fetched.body.empty()) {
        next = ports_.identity->transferFailed(fetched.outcome);
    } else if (!refused) {
        ports_.identity->answered();
        return AfterFetch::kKeep;
    } else if (handOn) {
        next = ports_.identity->refused();
        blocked_ = next == RunIdentity::Next::kGiveUp;
    }
    switch (next) {
        case RunIdentity::Next::kAskAgain:
            // Another identity: its own first visit before it asks.
            if (dialect_.visitsSiteRoot()) {
                visitSiteRootOnce(settings_.searchSiteRoot + "/");
            }
            return AfterFetch::kAskAgain;
        case RunIdentity::Next::kStop:
            return AfterFetch::kInterrupted;
        case RunIdentity::Next::kGiveUp:
        case RunIdentity::Next::kReadAsIs:
            break;
    }
    return AfterFetch::kKeep;
}

KeywordRun::AfterFetch KeywordRun::afterFetch(const net::FetchResult& fetched,
                                              std::int64_t pageNumber, bool useBackoff) {
    if (ports_.identity != nullptr) {
        return afterIdentityFetch(fetched, useBackoff);
    }
    if (ports_.backoff == nullptr || !useBackoff) {
        return AfterFetch::kKeep;
    }
    if (!dialect_.isVerification(fetched)) {
        ports_.backoff->pageAnswered();
        return AfterFetch::kKeep;
    }
    if (ports_.backoff->waitBeforeAskingAgain("page " + std::to_string(pageNumber))) {
        return AfterFetch::kAskAgain;
    }
    if (ports_.interrupt != nullptr && ports_.interrupt->load()) {
        return AfterFetch::kInterrupted;
    }
    blocked_ = true;
    return AfterFetch::kKeep;
}

RunEnd KeywordRun::ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause) {
    outcome_.keyword = keywordEnd;
    if (deferKeywordEnd_) {
        pendingKeywordEnd_.emplace(keywordEnd, std::string(cause));
        return end;
    }
    if (ports_.recorder != nullptr && !ports_.recorder->keywordEnded(keywordEnd, cause)) {
        return RunEnd::kRecordFailed;
    }
    return end;
}

RunEnd KeywordRun::stoppedOrDone() {
    // A stop request and the last page both end the loop: only a keyword whose last page was
    // recorded is done; any other stop leaves it to go on from its next page.
    const bool interrupted =
        (ports_.interrupt != nullptr && ports_.interrupt->load()) || !lastPageRecorded_;
    return ended(RunEnd::kStopped, interrupted ? KeywordEnd::kInterrupted : KeywordEnd::kDone, {});
}

bool KeywordRun::record(std::int64_t pageNumber, std::string_view nextUrl, bool lastPage,
                        std::span<const std::string> seenKeys) {
    lastPageRecorded_ = lastPage;
    lastPageNumber_ = pageBase_ + pageNumber;
    if (ports_.recorder != nullptr &&
        !ports_.recorder->pageDone(static_cast<int>(pageBase_ + pageNumber), pageRows_.rows(),
                                   seenKeys, nextUrl, lastPage)) {
        return false;
    }
    ++outcome_.pages;
    observer_->pageDone(static_cast<std::int32_t>(pageBase_ + pageNumber), lastPage);
    return true;
}

net::FetchLimits KeywordRun::pageLimits() const {
    net::FetchLimits limits = settings_.limits.page;
    limits.cancel = ports_.interrupt;
    return limits;
}

net::PageRequestStyle KeywordRun::pageStyle(const text::Text& referer) const {
    return dialect_.pageStyle(userAgent(), referer);
}

std::string KeywordRun::userAgent() const {
    if (!settings_.userAgent.empty() || identity() == nullptr ||
        !dialect_.pageStyle({}, {}).browserLike) {
        return settings_.userAgent;
    }
    return identity()->userAgent();
}

void KeywordRun::capEntries(const text::Text& url, text::TextList& entries) {
    if (entries.size() > settings_.limits.maxEntriesPerPage) {
        observer_->entriesSkipped(url, entries.size(), settings_.limits.maxEntriesPerPage);
        entries.resize(settings_.limits.maxEntriesPerPage);
    }
}

void KeywordRun::startAhead(std::optional<PageAhead>& ahead, const text::Text& url,
                            const text::Text& referer, PacerTurns& turns) const {
    ahead.emplace(
        [url, style = pageStyle(referer), limits = pageLimits(), identity = identity()] {
            return net::PageFetcher::fetchStyled(url, style, limits, identity);
        },
        turns);
}

net::FetchResult KeywordRun::fetchPage(const text::Text& url, const text::Text& referer) {
    net::FetchResult fetched =
        net::PageFetcher::fetchStyled(url, pageStyle(referer), pageLimits(), identity());
    outcome_.lastPageFetch = fetched.outcome;
    return fetched;
}

void KeywordRun::visitSiteRootOnce(const text::Text& searchUrl) {
    const text::Text host = serp::HostWithPort(searchUrl);
    const std::string_view hostName = std::string_view(host).substr(0, host.rfind(':'));
    const net::Identity* through = identity();
    if (host.empty() || (through != nullptr ? through->holdsCookieFor(hostName)
                                            : net::PageFetcher::holdsCookieFor(hostName))) {
        return;
    }
    if (WaitForTurn(pacer(), ports_.interrupt)) {
        net::PageFetcher::fetchStyled(settings_.searchSiteRoot + "/", pageStyle({}), pageLimits(),
                                      through);
    }
}

RunEnd KeywordRun::endEarly(serp::RunEndCause cause, const text::ByteBuffer& body,
                            KeywordEnd keywordEnd) {
    if (cause.cause == serp::EndCause::kUnrecognised) {
        cause.detail = serp::SaveUnrecognisedPage(body);
    }
    const std::string name(serp::EndCauseName(cause.cause));
    outcome_.cause = std::move(cause);
    return ended(keywordEnd == KeywordEnd::kBlocked ? RunEnd::kBlocked : RunEnd::kNoPagerLink,
                 keywordEnd, name);
}

RunEnd KeywordRun::endAtForeignNextPage(std::int64_t pageNumber, const text::Text& nextUrl,
                                        std::span<const std::string> seenKeys) {
    // Recorded as the last page of this run, with its rows, before anyone is told.
    if (!record(pageNumber, {}, true, seenKeys)) {
        return RunEnd::kRecordFailed;
    }
    outcome_.cause = {serp::EndCause::kForeignNextPage, {}};
    outcome_.foreignNextPage = nextUrl;
    return ended(RunEnd::kForeignNextPage, KeywordEnd::kFailed,
                 serp::EndCauseName(serp::EndCause::kForeignNextPage));
}

}  // namespace tavrinel::run
