#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "export/export_lines.h"

namespace tavrinel::store {

// Writes the domains or the full rows of one or several results databases to outPath: the
// databases in the order given, each in the order its keywords were added, then page and
// position; de-duplicated over all of them with the lines and the atomic writer of the
// window's exports. keyword (the system's text) keeps only that keyword's rows. Returns the
// number of lines written; throws StoreError naming the database or the output file, leaving
// an existing outPath as it was.
// The lines of one or several results databases, read in one pass, for each of modes: in the
// same order and de-duplicated as ExportFromDatabases writes them. keywordFound says whether any
// database knows the keyword (always true without one). Throws StoreError naming the database.
struct DatabaseLines {
    std::vector<exports::ExportContent> contents;  // one for each mode, in the order given
    bool keywordFound = true;
};
DatabaseLines ReadDatabaseLines(std::span<const std::filesystem::path> databases,
                                std::span<const exports::ExportMode> modes,
                                exports::ExportEncoding encoding, exports::ExportFormat format,
                                std::optional<std::string_view> keyword = std::nullopt);

std::size_t ExportFromDatabases(std::span<const std::filesystem::path> databases,
                                exports::ExportMode mode, const std::filesystem::path& outPath,
                                exports::ExportEncoding encoding,
                                std::optional<std::string_view> keyword = std::nullopt);

}  // namespace tavrinel::store
