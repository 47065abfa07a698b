#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/transfer_outcome.h"
#include "serp/page_cause.h"
#include "text/text_types.h"

namespace tavrinel::run {

// How a keyword's page loop ended, in the order a run can meet them.
enum class RunEnd {
    kNoPlaceholder,     // the template holds no "{关键字}": nothing was fetched
    kPageCountReached,  // the requested pages are done (none when the count is below 1)
    kStopped,           // a stop was asked for, or the engine's last page is done
    kNoPagerLink,       // an early end: a page without pager link, or one that could not be
                        // read (the outcome's cause names why)
    kForeignNextPage,   // a next-page URL away from the site root's scheme, host and port
    kBlocked,           // the engine kept asking for verification after every cool-down
    kRecordFailed,      // a page could not be recorded (the recorder's error says why)
};

// How a keyword's page loop ended, as a record of its progress keeps it.
enum class KeywordEnd {
    kDone,         // the pages asked for, or the engine's last page, are done
    kInterrupted,  // stopped by the user: a later resume goes on where it stopped
    kBlocked,      // the engine asked for verification after every cool-down
    kFailed,       // a page without results or pager link
};

// Everything a run's end tells whoever started it.
struct RunOutcome {
    RunEnd end = RunEnd::kPageCountReached;
    serp::RunEndCause cause;
    KeywordEnd keyword = KeywordEnd::kDone;
    // The foreign next page's address as the page gave it (system text), for its message.
    text::Text foreignNextPage;
    // Whether this profile names the cause of an early end to the user ("原因："); the legacy
    // reading ends with its three-line message alone and says nothing of a cool-down's end.
    bool causeShown = false;
    std::int32_t pages = 0;  // result pages recorded by this run
    std::int64_t rows = 0;   // rows this run appended
    // What happened to the last result page fetched; a default (completed) outcome before any.
    net::TransferOutcome lastPageFetch;
};

}  // namespace tavrinel::run
