#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "collect/current_page_reader.h"
#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// Why a run ended before its pages were done.
enum class EndCause {
    kNone,          // the page can be read: no early end
    kNetwork,       // no response, or the transfer broke off
    kHttp,          // the engine answered with a status of 400 or above
    kVerification,  // the engine's security check instead of results
    kNoResults,     // the engine says it found nothing
    kUnrecognised,  // a page in neither layout
    kNoPagerLink,   // legacy reading: a page with results but without pager link
};

struct RunEndCause {
    EndCause cause = EndCause::kNone;
    // UTF-8: curl's message and the host, the status, the address of the check, or the path
    // an unrecognised page was saved to.
    std::string detail;

    friend bool operator==(const RunEndCause&, const RunEndCause&) = default;
};

// "network", "http", "verification", "no-results", "unrecognised", "no-pager-link"; "" for
// kNone.
std::string_view EndCauseName(EndCause cause);

// The cause as the window names it (UTF-8): "网络故障", "HTTP 错误", "百度安全验证", ...
std::string_view EndCauseChineseName(EndCause cause);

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

// The window's message for an early end in today's profile: the three-line message and a
// fourth line "原因：" with the cause's Chinese name, in the system's text.
text::Text EarlyEndMessage(EndCause cause);

}  // namespace tavrinel::collect
