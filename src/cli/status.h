#pragma once

#include <ostream>
#include <string>

namespace tavrinel::cli {

// The options of `tavrinel status`.
struct StatusOptions {
    std::string database;
    bool jsonLines = false;
};

// Says what a results database holds: per keyword its state (pending, running, stopped, done,
// blocked, failed), pages done of those the last run asked for, rows, distinct domains and its
// last change, then the totals, then (after a blank line) each identity of the latest run that
// recorded any with its requests, verifications, failures and state. With jsonLines one JSON
// object per keyword, then, when there are identities, one {"identities":[...]} object of them.
// "running" is a keyword a harvest is writing now; one left so by a harvest that has ended is
// "stopped". Returns the exit status.
int RunStatus(const StatusOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavrinel::cli
