#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/transfer_outcome.h"
#include "serp/current_page_reader.h"
#include "text/text_types.h"

namespace tavrinel::serp {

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

// The cause's word in logs, the database and --jsonl: "network", "http", "verification",
// "no-results", "unrecognised", "no-pager-link", "foreign-next-page"; "" for kNone.
std::string_view EndCauseName(EndCause cause);

// What a fetched result page means for the run, in this order: a transfer that failed (a body
// cut at the size cap still counts as received), a status of 400 or above, the security check
// (never taken for "no results"), a page that can be read (organic containers or the legacy
// markers), the engine's "nothing found", and else an unrecognised page. requestedUrl names
// the host when the transfer never got a final address.
RunEndCause DecidePageCause(std::string_view requestedUrl, const net::TransferOutcome& outcome,
                            const CurrentPage& page, bool legacyMarkersFound);

// Keeps the bytes of an unrecognised page for a look by hand: a new file of its own (0600,
// a name nobody can guess) under $XDG_CACHE_HOME/tavrinel/ when that is an absolute path,
// else ~/.cache/tavrinel/; folders it creates are the user's alone (0700). Without either
// variable nothing is saved: no shared folder stands in. Returns what the run's cause names:
// the file's path, else why not ("the page could not be saved to DIR: REASON").
std::string SaveUnrecognisedPage(const text::ByteBuffer& body);

}  // namespace tavrinel::serp
