/*
 * Default behaviour of ExportPrompts, built on its two pure virtual calls. chooseExportTarget
 * wraps the path from chooseExportFile with the given encoding and the lines format.
 * showExportOutcome turns the line count, or the failure and its reason, into text for
 * showMessage.
 */
#include "frontend/export_prompts.h"

#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

#include <utility>

namespace tavrinel::frontend {

// The mode is ignored; a cancelled file choice gives nullopt.
std::optional<ExportTarget> ExportPrompts::chooseExportTarget(exports::ExportMode /*mode*/,
                                                              exports::ExportEncoding encoding) {
    std::optional<std::string> path = chooseExportFile();
    if (!path) {
        return std::nullopt;
    }
    return ExportTarget{std::move(*path), encoding, exports::ExportFormat::kLines};
}

void ExportPrompts::showExportOutcome(const ExportOutcome& outcome) {
    if (outcome.written) {
        showMessage(ui::ExportSucceededPrefix() + std::to_string(outcome.lineCount) +
                    ui::ExportSucceededSuffix());
        return;
    }
    text::Text message = ui::ExportFailedMessage();
    // With an empty file name the box shows only the failure line, and the reason is left out.
    if (!outcome.file.empty()) {
        // CR LF between the lines, as in the window's other boxes of several lines.
        message += "\r\n" + text::Utf8ToSystem(outcome.file + ": " + outcome.reason);
    }
    showMessage(message, MessageIcon::kError);
}

}  // namespace tavrinel::frontend
