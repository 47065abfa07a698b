#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::collect {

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

// Why a run ended before its pages were done.
enum class EndCause {
    kNone,             // the page can be read: no early end
    kNetwork,          // no response, or the transfer broke off
    kHttp,             // the engine answered with a status of 400 or above
    kVerification,     // the engine's security check instead of results
    kNoResults,        // the engine says it found nothing
    kUnrecognised,     // a page in neither layout
    kNoPagerLink,      // legacy reading: a page with results but without pager link
    kForeignNextPage,  // the next page's address leads away from the search site
};

struct RunEndCause {
    EndCause cause = EndCause::kNone;
    // UTF-8: curl's message and the host, the status, the address of the check, the path an
    // unrecognised page was saved to, or the foreign next page's address.
    std::string detail;

    friend bool operator==(const RunEndCause&, const RunEndCause&) = default;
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
    RunEndCause cause;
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

// The cause's word in logs, the database and --jsonl: "network", "http", "verification",
// "no-results", "unrecognised", "no-pager-link", "foreign-next-page"; "" for kNone.
std::string_view EndCauseName(EndCause cause);

}  // namespace tavrinel::collect
