#pragma once

#include <optional>
#include <string>

#include "cli/harvest.h"

namespace tavrinel::cli {

// Why a file a harvest (--domains, --rows, --save-cookies) or an export writes must not or
// cannot be written, as a message naming the option, the file and the reason; nullopt when
// every one can. Looked at before the first request and before any database is opened, without
// creating or changing a file. Refused:
// - a results database in use (the same file by device and inode, so also under another name:
//   a hard or symbolic link), or the one a harvest is about to create;
// - any SQLite database (a file that starts with "SQLite format 3\0");
// - a folder; an existing file the user may not write (an export rewrites it in place);
// - a new file in a folder that is missing or that the user may not write in (the cookies are
//   always written beside their file and renamed over it).
// database is the harvest's results database (empty: none).
std::optional<std::string> RefusedOutput(const HarvestOptions& options,
                                         const std::string& database);
std::optional<std::string> RefusedOutput(const DatabaseExportOptions& options);

}  // namespace tavrinel::cli
