#include "store/database_export.h"

#include <cerrno>
#include <cstring>

#include "store/results_database.h"
#include "store/store_error.h"

namespace tavrinel::store {

std::size_t ExportFromDatabases(std::span<const std::filesystem::path> databases,
                                collect::ExportMode mode, const std::filesystem::path& outPath,
                                collect::ExportEncoding encoding,
                                std::optional<std::string_view> keyword) {
    collect::ExportLines lines(mode, encoding);
    for (const std::filesystem::path& file : databases) {
        ResultsDatabase database = ResultsDatabase::openForReading(file);
        database.forEachRow(keyword, [&lines](const StoredRowView& row) {
            lines.add(row.title, row.landingUrl, row.domain);
        });
    }
    collect::ExportContent content = lines.take();
    if (!collect::WriteExportContent(outPath.string(), content, encoding)) {
        throw StoreError("Cannot write the export file " + outPath.string() + ": " +
                         std::strerror(errno) + "; an existing file there was left as it was.");
    }
    return content.lineCount;
}

}  // namespace tavrinel::store
