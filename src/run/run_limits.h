#pragma once

#include <cstddef>
#include <cstdint>

#include "net/fetch_limits.h"

namespace tavrinel::run {

// Bounds of one collection run. Every request ends within its transfer limits, and a redirect
// link's request ends as soon as its headers are in, so no page can hold a run for long or
// fill its memory. The defaults are the program's; tests shorten them.
struct RunLimits {
    // Each result page.
    net::FetchLimits page;
    // Each redirect-link request (its body is never read, so its body cap hardly matters).
    net::FetchLimits link;
    // The redirect-link request's time-out as the request client takes it: below 1 means 15 s
    // for each phase.
    std::int32_t linkTimeoutSeconds = 0;
    // Entries of one page turned into rows; the rest of a larger page is skipped with a note.
    std::size_t maxEntriesPerPage = 1000;
};

}  // namespace tavrinel::run
