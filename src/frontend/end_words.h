#pragma once

#include <string_view>

#include "run/run_end.h"
#include "text/text_types.h"

// How the end of a run is told, in one place: the command line's exit statuses and --jsonl
// status words, and the window's "原因：" texts. The words of the causes themselves, as logs and
// the database keep them, are EndCauseName's.
namespace tavrinel::frontend {

// Exit statuses of `tavrinel collect`; scripts rely on them.
enum ExitStatus : int {
    kExitOk = 0,             // the run ended by page count, last page or stop
    kExitExportFailed = 1,   // an export could not be written
    kExitUsage = 2,          // bad usage, or the keyword/page-count checks failed
    kExitNoPagerLink = 3,    // no results, an unrecognised page, (classic) no pager link, or a
                             // next-page link away from the site root
    kExitVerification = 4,   // the engine asked for its security verification
    kExitNetwork = 5,        // no response, or an HTTP error status
    kExitStoreFailed = 6,    // the results database could not be written during the run
    kExitInterrupted = 130,  // stopped by Ctrl-C (128 + SIGINT, as shells report it)
};

// The status a keyword's early end (RunEnd::kNoPagerLink) gives: by its cause where the profile
// names causes, else the legacy status for every early end.
ExitStatus ExitStatusOf(const run::RunOutcome& outcome);

// The --jsonl status line's words besides the causes' own.
inline constexpr std::string_view kStatusOk = "ok";
inline constexpr std::string_view kStatusStopped = "stopped";
inline constexpr std::string_view kStatusCannotResume = "cannot-resume";

// The cause as the window names it (UTF-8): "网络故障", "HTTP 错误", "百度安全验证", ...
std::string_view EndCauseChineseName(serp::EndCause cause);

// The window's message for an early end in a profile that names causes: the three-line
// message and a fourth line "原因：" with the cause's Chinese name, in the system's text.
text::Text EarlyEndMessage(serp::EndCause cause);

}  // namespace tavrinel::frontend
