#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavrinel::cli {

// The options of `tavrinel merge`.
struct MergeOptions {
    std::string into;                  // a postgresql:// database
    std::vector<std::string> sources;  // results databases, files or servers
};

// Loads each source's keywords, progress, rows and seen results into the shared database; one
// line per source to out. Returns 0, or 6 when a database cannot be used (nothing more is
// merged after it).
int RunMerge(const MergeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavrinel::cli
