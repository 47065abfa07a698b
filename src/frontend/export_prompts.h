#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "export/export_lines.h"
#include "frontend/message_icon.h"
#include "text/text_types.h"

namespace tavrinel::frontend {

// How an export ended, for the message that says so.
struct ExportOutcome {
    std::string file;  // as chosen, in the file system's bytes
    bool written = false;
    std::size_t lineCount = 0;  // distinct lines written
    std::string reason;         // why nothing was written, in UTF-8
};

// The file an export writes, and in which text and form.
struct ExportTarget {
    std::string path;  // in the file system's bytes
    exports::ExportEncoding encoding = exports::ExportEncoding::kSystem;
    exports::ExportFormat format = exports::ExportFormat::kLines;
};

// What an export asks of the user, from its own thread: the file to write, and a box with the
// outcome. Each call returns once the user has answered.
class ExportPrompts {
  public:
    virtual ~ExportPrompts() = default;

    // Asks for the file an export writes to; nullopt when the user cancelled.
    virtual std::optional<std::string> chooseExportFile() = 0;

    // Asks for the file of an export of mode and how it is written; nullopt when the user
    // cancelled. By default the file of chooseExportFile, in encoding, as lines.
    virtual std::optional<ExportTarget> chooseExportTarget(exports::ExportMode mode,
                                                           exports::ExportEncoding encoding);

    // Shows a message box (system text) and returns once the user has closed it.
    virtual void showMessage(const text::Text& message,
                             MessageIcon icon = MessageIcon::kInformation) = 0;

    // Says how an export ended and returns once the user has seen it. By default the window's
    // boxes: "导出成功.去重复后：N 个", or the error box "失败" with a second line naming the
    // file and the reason.
    virtual void showExportOutcome(const ExportOutcome& outcome);
};

}  // namespace tavrinel::frontend
