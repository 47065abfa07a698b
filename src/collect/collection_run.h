#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "collect/configuration.h"
#include "collect/page_recorder.h"
#include "collect/request_pacer.h"
#include "collect/results_list.h"
#include "collect/run_activity.h"
#include "collect/run_controls.h"
#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// How a run's page loop ended, in the order a run can meet them.
enum class RunEnd {
    kNoPlaceholder,     // the template holds no "{关键字}": nothing was fetched
    kPageCountReached,  // the requested pages are done (none when the count is below 1)
    kStopped,           // the stop check read "开始": a stop request or the last page
    kNoPagerLink,       // a page without pager link (blocked, network, or nothing found)
    kBlocked,           // the engine kept asking for verification after every cool-down
    kRecordFailed,      // a page could not be recorded (the recorder's error says why)
};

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

    // What happened to the last result page fetched; a default (completed) outcome before any.
    const net::TransferOutcome& lastPageOutcome() const { return lastPageOutcome_; }

  private:
    // The page behind url as system text, after the pacer's wait; with a backoff (and
    // useBackoff), asked again while it is the verification page. Sets blocked_ when it stayed one;
    // nullopt when the interrupt ended a wait.
    std::optional<text::Text> fetchPage(const text::Text& url, std::int64_t pageNumber,
                                        bool useBackoff);
    RunEnd ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause);

    RunControls* controls_;
    HarvestHooks hooks_;
    bool blocked_ = false;
    ResultsList* results_;
    CollectionSettings settings_;
    RunActivity::Token activityToken_;
    net::TransferOutcome lastPageOutcome_;
};

}  // namespace tavrinel::collect
