#include "store/database_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/open_store.h"
#include "store/store_error.h"

namespace tavrinel::store {

DatabaseLines ReadDatabaseLines(std::span<const std::filesystem::path> databases,
                                std::span<const exports::ExportMode> modes,
                                exports::ExportEncoding encoding, exports::ExportFormat format,
                                std::optional<std::string_view> keyword) {
    std::vector<exports::ExportLines> lines;
    lines.reserve(modes.size());
    for (const exports::ExportMode mode : modes) {
        lines.emplace_back(mode, encoding, 0, format);
    }
    DatabaseLines result;
    result.keywordFound = !keyword;
    for (const std::filesystem::path& file : databases) {
        // A file or a server: harvests of both kinds merge into one export.
        const std::unique_ptr<ResultsStore> database = OpenStoreForReading(file.string());
        if (keyword && !result.keywordFound) {
            const std::vector<StoredKeyword> known = database->keywords();
            result.keywordFound = std::any_of(known.begin(), known.end(), [&](const auto& stored) {
                return stored.text == *keyword;
            });
        }
        database->forEachRow(keyword, [&lines](const StoredRowView& row) {
            for (exports::ExportLines& each : lines) {
                each.add(row.title, row.landingUrl, row.domain);
            }
        });
    }
    for (exports::ExportLines& each : lines) {
        result.contents.push_back(each.take());
    }
    return result;
}

std::size_t ExportFromDatabases(std::span<const std::filesystem::path> databases,
                                exports::ExportMode mode, const std::filesystem::path& outPath,
                                exports::ExportEncoding encoding,
                                std::optional<std::string_view> keyword) {
    const exports::ExportMode modes[] = {mode};
    exports::ExportContent content = std::move(
        ReadDatabaseLines(databases, modes, encoding, exports::ExportFormat::kLines, keyword)
            .contents.front());
    if (!exports::WriteExportContent(outPath.string(), content, encoding)) {
        throw StoreError("Cannot write the export file " + outPath.string() + ": " +
                         std::strerror(errno) + "; an existing file there was left as it was.");
    }
    return content.lineCount;
}

}  // namespace tavrinel::store
