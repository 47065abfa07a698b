#include "collect/results_exporter.h"

#include <algorithm>
#include <string>

#include "collect/export_file.h"
#include "collect/result_row.h"
#include "collect/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {

ExportContent ResultsExporter::buildContent(WindowOperations& window, ExportMode mode) {
    const int rowCount = window.rowCount();
    ExportLines lines(mode, static_cast<std::size_t>(std::max(rowCount, 0)));
    const bool fullRows = mode == ExportMode::kFullRows;
    for (int row = 0; row < rowCount; ++row) {
        // Only the cells the line needs: each read is a round trip to the window.
        const text::Text title = fullRows ? window.cell(row, kTitleColumn) : text::Text{};
        const text::Text landingUrl = fullRows ? window.cell(row, kLandingUrlColumn) : text::Text{};
        lines.add(title, landingUrl, window.cell(row, kDomainColumn));
    }
    return lines.take();
}

bool ResultsExporter::run(WindowOperations& window, ExportMode mode, ExportEncoding encoding) {
    const std::optional<std::string> path = window.chooseExportFile();
    if (!path) {
        return false;
    }
    ExportContent content = buildContent(window, mode);
    if (encoding == ExportEncoding::kUtf8) {
        content.bytes = text::SystemToUtf8(content.bytes);
    }
    if (!WriteFileReplacing(*path, content.bytes)) {
        window.showMessage(ui::ExportFailedMessage(), MessageIcon::kError);
        return false;
    }
    window.showMessage(ui::ExportSucceededPrefix() + std::to_string(content.lineCount) +
                       ui::ExportSucceededSuffix());
    return true;
}

}  // namespace tavrinel::collect
