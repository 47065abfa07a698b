#include "collect/results_exporter.h"

#include <algorithm>
#include <string>

#include "collect/result_row.h"
#include "collect/ui_texts.h"

namespace tavrinel::collect {

ExportContent ResultsExporter::buildContent(const ResultsList& results, ExportMode mode,
                                            ExportEncoding encoding) {
    const int rowCount = results.rowCount();
    ExportLines lines(mode, encoding, static_cast<std::size_t>(std::max(rowCount, 0)));
    const bool fullRows = mode == ExportMode::kFullRows;
    for (int row = 0; row < rowCount; ++row) {
        const text::Text title = fullRows ? results.cell(row, kTitleColumn) : text::Text{};
        const text::Text landingUrl =
            fullRows ? results.cell(row, kLandingUrlColumn) : text::Text{};
        lines.add(title, landingUrl, results.cell(row, kDomainColumn));
    }
    return lines.take();
}

bool ResultsExporter::run(const ResultsList& results, ExportPrompts& prompts, ExportMode mode,
                          ExportEncoding encoding) {
    // Nothing may escape an export thread: whatever goes wrong (memory running out included)
    // ends this export with "失败", and the rows and any old file stay as they were.
    bool written = false;
    std::size_t lineCount = 0;
    try {
        const std::optional<std::string> path = prompts.chooseExportFile();
        if (!path) {
            return false;
        }
        ExportContent content = buildContent(results, mode, encoding);
        lineCount = content.lineCount;
        written = WriteExportContent(*path, content, encoding);
    } catch (...) {
        written = false;
    }
    try {
        if (written) {
            prompts.showMessage(ui::ExportSucceededPrefix() + std::to_string(lineCount) +
                                ui::ExportSucceededSuffix());
        } else {
            prompts.showMessage(ui::ExportFailedMessage(), MessageIcon::kError);
        }
    } catch (...) {
        // The box itself could not be shown; there is no other way left to tell the user.
    }
    return written;
}

}  // namespace tavrinel::collect
