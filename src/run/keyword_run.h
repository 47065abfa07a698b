#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/page_fetcher.h"
#include "net/transfer_outcome.h"
#include "run/configuration.h"
#include "run/distinct_landing_rows.h"
#include "run/page_recorder.h"
#include "run/request_pacer.h"
#include "run/row_sink.h"
#include "run/run_end.h"
#include "run/run_identity.h"
#include "run/run_observer.h"
#include "run/run_request.h"
#include "serp/dialect.h"
#include "text/text_types.h"

namespace tavrinel::run {

class PageAhead;
class PacerTurns;
class VerificationBackoff;

// What a harvest lends a run; every part is optional.
struct RunPorts {
    RequestPacer* pacer = nullptr;                 // waited on before every request to the engine
    const std::atomic<bool>* interrupt = nullptr;  // Ctrl-C: ends a wait and a page fetch at once
    VerificationBackoff* backoff = nullptr;        // asks again after a verification page
    PageRecorder* recorder = nullptr;              // keeps every finished page
    // The identity every request goes through, handed on when refused; with it, the backoff
    // is not used and its pacer spaces the requests unless pacer is given.
    RunIdentity* identity = nullptr;
};

// One keyword's run: walks its result pages in the profile's dialect, turns every result into a
// row, and reports what happens to an observer. It reads no control and shows no text; it runs
// on whatever thread calls run(), and one object runs one keyword at a time.
class KeywordRun {
  public:
    explicit KeywordRun(CollectionSettings settings, RunPorts ports = {});

    // Runs the request to its end. The observer hears of every row and page, and last of the
    // outcome, which is also returned.
    RunOutcome run(const RunRequest& request, RunObserver& observer, StopToken stop = {});

  private:
    // The rows of the page under way, kept for its recorder as the observer numbered them.
    class PageRows final : public RowSink {
      public:
        void begin(RunObserver& observer);
        int beginRow(const text::Text& title, const text::Text& link) override;
        void fillRow(int row, const ResultRow& cells) override;
        std::vector<ResultRow> rows() const;
        bool empty() const;
        std::int64_t appended() const;

      private:
        mutable std::mutex mutex_;
        RunObserver* observer_ = nullptr;
        std::vector<RowSlot> slots_;
        std::vector<ResultRow> rows_;
        std::int64_t appended_ = 0;
    };

    // One walk of the keyword's pages, asked with the settings' filters and window as its
    // time range (none: the settings' own).
    RunEnd walk(const RunRequest& request, const std::optional<DayRange>& window);
    // After a walk that reached the engine's cap: the keyword again in time windows, newest
    // first, until one brings no new row. Returns the end of the last window that brought one.
    RunEnd walkWindows(const RunRequest& request, RunEnd firstEnd);
    RunEnd walkPages(text::Text url, std::int32_t pageCount, std::int32_t pagesDone,
                     const std::vector<std::string>& seenBefore);
    // The page counter's number, as the window's counter takes it: a number not above the one
    // shown means the last page, after which the next stop check ends the run.
    void reportCounter(std::int32_t number);
    bool stopCheck() const { return stop_.stopRequested() || counterSaysLast_; }
    // Whether the page before the one numbered `number` is the run's last.
    bool lastPageBefore(std::int64_t pageIndex, std::int32_t pageCount, std::int32_t number) const;

    net::PageRequestStyle pageStyle(const text::Text& referer) const;
    // The page limits, with the interrupt: a page fetch a stop makes useless ends at once.
    net::FetchLimits pageLimits() const;
    net::FetchResult fetchPage(const text::Text& url, const text::Text& referer);
    enum class AfterFetch { kKeep, kAskAgain, kInterrupted };
    // Keep the page (an answer, or the check after the last cool-down, which sets blocked_),
    // ask again after the cool-down just waited, or stop (interrupted).
    AfterFetch afterFetch(const net::FetchResult& fetched, std::int64_t pageNumber,
                          bool useBackoff);
    // fetchPage after the pacer's wait, or the page fetched ahead when there is one; with a
    // backoff (and useBackoff), asked again while it is the verification page. nullopt when the
    // interrupt ended a wait.
    std::optional<net::FetchResult> fetchPaced(const text::Text& url, const text::Text& referer,
                                               std::int64_t pageNumber, bool useBackoff,
                                               PageAhead* ahead = nullptr);
    void startAhead(std::optional<PageAhead>& ahead, const text::Text& url,
                    const text::Text& referer, PacerTurns& turns) const;
    // At most the page's cap of entries; the observer hears of those skipped.
    void capEntries(const text::Text& url, text::TextList& entries);
    // One visit of the site root, unless the cookie store already holds some for the engine.
    void visitSiteRootOnce(const text::Text& searchUrl);
    RequestPacer* pacer() const {
        if (ports_.pacer != nullptr) {
            return ports_.pacer;
        }
        return ports_.identity != nullptr ? ports_.identity->pacer() : settings_.pacer.get();
    }
    const net::Identity* identity() const {
        return ports_.identity != nullptr ? ports_.identity->identity() : nullptr;
    }
    // The User-Agent the identity in force gives the profile's requests: the one set for all,
    // else the identity's own where the profile presents a browser, else the profile's.
    std::string userAgent() const;
    // What the identity says of a page fetched through it; kKeep unless it was refused or
    // failed.
    AfterFetch afterIdentityFetch(const net::FetchResult& fetched, bool handOn);

    RunEnd ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause);
    RunEnd stoppedOrDone();
    RunEnd endEarly(serp::RunEndCause cause, const text::ByteBuffer& body, KeywordEnd keywordEnd);
    RunEnd endAtForeignNextPage(std::int64_t pageNumber, const text::Text& nextUrl,
                                std::span<const std::string> seenKeys);
    // Hands the page's rows to the recorder; false when it failed.
    bool record(std::int64_t pageNumber, std::string_view nextUrl, bool lastPage,
                std::span<const std::string> seenKeys);

    CollectionSettings settings_;
    const serp::Dialect& dialect_;
    RunPorts ports_;
    RunObserver* observer_ = nullptr;
    StopToken stop_;
    PageRows pageRows_;
    RunOutcome outcome_;
    bool blocked_ = false;
    bool lastPageRecorded_ = false;  // the page recorded last ended the keyword
    bool counterSaysLast_ = false;
    std::int32_t counterShown_ = 0;
    // Results of the keyword seen so far, over every walk of its time windows.
    std::unordered_set<std::string> seen_;
    // With split windows: the legacy rows, de-duplicated by landing address over the keyword.
    std::optional<DistinctLandingRows> distinctRows_;
    bool capReached_ = false;  // the last walk ended at the engine's cap, not the keyword's end
    bool firstWalk_ = true;
    std::int64_t pageBase_ = 0;  // pages of the keyword's earlier walks, numbered before these
    std::int64_t lastPageNumber_ = 0;  // the number of the page recorded last
    // With split windows the recorder hears of the keyword's end once, after its last window.
    bool deferKeywordEnd_ = false;
    std::optional<std::pair<KeywordEnd, std::string>> pendingKeywordEnd_;
};

}  // namespace tavrinel::run
