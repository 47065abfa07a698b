#include "collect/results_exporter.h"

#include <algorithm>
#include <string>

#include "collect/export_file.h"
#include "collect/result_row.h"
#include "collect/ui_texts.h"
#include "collect/unique_text_list.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {
namespace {

// Builds the export line of one row into line, reusing its buffer from row to row.
void ExportLine(const ResultsList& results, int row, ExportMode mode, text::Text& line) {
    if (mode == ExportMode::kDomains) {
        line = results.cell(row, kDomainColumn);
        return;
    }
    line = results.cell(row, kTitleColumn);
    line += '\t';
    line += results.cell(row, kLandingUrlColumn);
    line += '\t';
    line += results.cell(row, kDomainColumn);
}

}  // namespace

ExportContent ResultsExporter::buildContent(const ResultsList& results, ExportMode mode) {
    const int rowCount = results.rowCount();
    UniqueTextList lines("\r\n");
    text::Text line;
    for (int row = 0; row < rowCount; ++row) {
        ExportLine(results, row, mode, line);
        if (row == 0) {
            // Room for every row at twice the first one's size: address space only, so the
            // buffer is not copied as it grows, and pages never written cost nothing.
            lines.reserve(static_cast<std::size_t>(rowCount),
                          2 * (line.size() + 2) * static_cast<std::size_t>(rowCount));
        }
        lines.add(line);
    }
    ExportContent content;
    content.lineCount = lines.size();
    content.bytes = lines.takeJoined();
    return content;
}

bool ResultsExporter::run(const ResultsList& results, ExportPrompts& prompts, ExportMode mode,
                          ExportEncoding encoding) {
    const std::optional<std::string> path = prompts.chooseExportFile();
    if (!path) {
        return false;
    }
    ExportContent content = buildContent(results, mode);
    if (encoding == ExportEncoding::kUtf8) {
        content.bytes = text::SystemToUtf8(content.bytes);
    }
    if (!WriteFileReplacing(*path, content.bytes)) {
        prompts.showMessage(ui::ExportFailedMessage(), MessageIcon::kError);
        return false;
    }
    prompts.showMessage(ui::ExportSucceededPrefix() + std::to_string(content.lineCount) +
                        ui::ExportSucceededSuffix());
    return true;
}

}  // namespace tavrinel::collect
