#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collect/configuration.h"
#include "collect/current_page_reader.h"
#include "collect/page_recorder.h"
#include "collect/request_pacer.h"
#include "collect/results_list.h"
#include "collect/run_activity.h"
#include "collect/run_controls.h"
#include "collect/run_end_cause.h"
#include "net/page_fetcher.h"
#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// How a run's page loop ended, in the order a run can meet them.
enum class RunEnd {
    kNoPlaceholder,     // the template holds no "{关键字}": nothing was fetched
    kPageCountReached,  // the requested pages are done (none when the count is below 1)
    kStopped,           // the stop check read "开始": a stop request or the last page
    kNoPagerLink,       // an early end: a page without pager link, or one that could not be
                        // read (endCause() names why)
    kForeignNextPage,   // a next-page URL away from the site root's scheme, host and port
    kBlocked,           // the engine kept asking for verification after every cool-down
    kRecordFailed,      // a page could not be recorded (the recorder's error says why)
};

class PageAhead;
class PacerTurns;
class LinkResolver;
class VerificationBackoff;

// What a harvest adds to a run; every part is optional.
struct HarvestHooks {
    RequestPacer* pacer = nullptr;                 // waited on before every request to the engine
    const std::atomic<bool>* interrupt = nullptr;  // Ctrl-C: ends a wait at once
    VerificationBackoff* backoff = nullptr;        // asks again after a verification page
    PageRecorder* recorder = nullptr;              // keeps every finished page
};

// One collection job: walks the result pages of one keyword, turns every entry into a row of
// the results list and reports each next page's number to the page counter. It reaches the
// window only through its controls and its results list, and runs on a worker thread of its own.
class CollectionRun {
  public:
    // When activity is given, the run counts as in its page loop from construction (on the
    // thread that starts it) until its page loop has ended.
    CollectionRun(RunControls& controls, ResultsList& results, CollectionSettings settings,
                  RunActivity* activity = nullptr);

    // The worker's body: reads keyword and page count from the window, resets the page counter,
    // collects, then sets the button to "开始" and shows "采集已停止".
    // With a startUrl the keyword's loop begins there, as collect() does.
    RunEnd run(const text::Text& startUrl = {}, std::int32_t pagesDone = 0);

    // The page loop for an already percent-encoded keyword. With a startUrl the loop begins
    // there, as page pagesDone + 1 of pageCount, instead of at the keyword's first page.
    RunEnd collect(const text::Text& encodedKeyword, std::int32_t pageCount,
                   const text::Text& startUrl = {}, std::int32_t pagesDone = 0);

    void setHarvestHooks(HarvestHooks hooks) { hooks_ = hooks; }

    // What a resumed keyword's earlier pages held, as the recorder was handed it (pageDone's
    // seenKeys): today's reading counts those results as seen.
    void setSeenBefore(std::vector<std::string> keys) { seenBefore_ = std::move(keys); }

    // What happened to the last result page fetched; a default (completed) outcome before any.
    const net::TransferOutcome& lastPageOutcome() const { return lastPageOutcome_; }

    // Why the run ended early (kNoPagerLink); kNone for every other end.
    const RunEndCause& endCause() const { return endCause_; }

  private:
    // The legacy reading: fixed markers, the old browser's requests.
    RunEnd collectClassic(text::Text url, std::int32_t pageCount, std::int32_t pagesDone);
    // Today's reading and browser-like requests; legacy pages still read by the markers.
    RunEnd collectCurrent(text::Text url, std::int32_t pageCount, std::int32_t pagesDone);
    // How result pages are asked in this run's profile.
    net::PageRequestStyle pageStyle(const text::Text& referer) const;
    // The page limits, with the interrupt: a page fetch a stop makes useless ends at once.
    net::FetchLimits pageLimits() const;
    net::FetchResult fetchPage(const text::Text& url, const text::Text& referer);
    // What to do with a fetched page: keep it (an answer, or the check after the last cool-down,
    // which sets blocked_), ask again after the cool-down just waited, or stop (interrupted).
    enum class AfterFetch { kKeep, kAskAgain, kInterrupted };
    AfterFetch afterFetch(const net::FetchResult& fetched, std::int64_t pageNumber,
                          bool useBackoff);
    // At most the page's cap of entries; a note names the page when some are skipped.
    void capEntries(const text::Text& url, text::TextList& entries);
    // Rows for legacy entries: one request at a time, or several at once.
    void resolveEntries(const text::TextList& entries, LinkResolver& resolver, PacerTurns& turns);
    // Starts fetching url ahead, asked as this run's profile asks a page reached from referer.
    void startAhead(std::optional<PageAhead>& ahead, const text::Text& url,
                    const text::Text& referer, PacerTurns& turns) const;
    // fetchPage after the pacer's wait, or the page fetched ahead when there is one; with a
    // backoff (and useBackoff), asked again while it is the verification page. Sets blocked_
    // when it stayed one; nullopt when the interrupt ended a wait.
    std::optional<net::FetchResult> fetchPaced(const text::Text& url, const text::Text& referer,
                                               std::int64_t pageNumber, bool useBackoff,
                                               PageAhead* ahead = nullptr);
    // The harvest's pacer, else the settings' one; null when requests are not spaced.
    RequestPacer* pacer() const {
        return hooks_.pacer != nullptr ? hooks_.pacer : settings_.pacer.get();
    }
    RunEnd ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause);
    RunEnd stoppedOrDone();
    // Hands page pageNumber's rows (from firstRow on) to the recorder; false when it failed.
    bool record(std::int64_t pageNumber, int firstRow, std::string_view nextUrl, bool lastPage,
                std::span<const std::string> seenKeys = {});
    // One visit of the site root, so that the first search carries the cookies a browser would,
    // unless the cookie store already holds some for the engine.
    void visitSiteRootOnce(const text::Text& searchUrl);
    // The end of a page that cannot go on: the window's message, and the cause kept.
    RunEnd endEarly(RunEndCause cause, const text::ByteBuffer& body);
    // The end at a page whose next link leads away from the site: the page is recorded as the
    // last of this run, with its rows, before the message names the link.
    RunEnd endAtForeignNextPage(std::int64_t pageNumber, int firstRow, const text::Text& nextUrl,
                                std::span<const std::string> seenKeys = {});

    RunControls* controls_;
    HarvestHooks hooks_;
    bool blocked_ = false;
    bool lastPageRecorded_ = false;  // the page recorded last ended the keyword
    std::vector<std::string> seenBefore_;
    ResultsList* results_;
    CollectionSettings settings_;
    RunActivity::Token activityToken_;
    net::TransferOutcome lastPageOutcome_;
    RunEndCause endCause_;
};

}  // namespace tavrinel::collect
