#include "store/database_export.h"

#include <cerrno>
#include <cstring>

#include "store/results_database.h"
#include "store/store_error.h"

namespace tavrinel::store {

std::size_t ExportFromDatabases(std::span<const std::filesystem::path> databases,
                                exports::ExportMode mode, const std::filesystem::path& outPath,
                                exports::ExportEncoding encoding,
                                std::optional<std::string_view> keyword) {
    exports::ExportLines lines(mode, encoding);
    for (const std::filesystem::path& file : databases) {
        ResultsDatabase database = ResultsDatabase::openForReading(file);
        database.forEachRow(keyword, [&lines](const StoredRowView& row) {
            lines.add(row.title, row.landingUrl, row.domain);
        });
    }
    exports::ExportContent content = lines.take();
    if (!exports::WriteExportContent(outPath.string(), content, encoding)) {
        throw StoreError("Cannot write the export file " + outPath.string() + ": " +
                         std::strerror(errno) + "; an existing file there was left as it was.");
    }
    return content.lineCount;
}

}  // namespace tavrinel::store
