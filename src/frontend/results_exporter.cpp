#include "frontend/results_exporter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "export/export_file.h"
#include "run/result_row.h"

namespace tavrinel::frontend {
namespace {

// The system's words for an errno value; strerror's own buffer is shared by every thread.
std::string SystemErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);  // the GNU form: may not use buffer
}

}  // namespace

exports::ExportContent ResultsExporter::buildContent(const ResultsList& results,
                                                     exports::ExportMode mode,
                                                     exports::ExportEncoding encoding,
                                                     exports::ExportFormat format) {
    const int rowCount = results.rowCount();
    exports::ExportLines lines(mode, encoding, static_cast<std::size_t>(std::max(rowCount, 0)),
                               format);
    const bool fullRows = mode == exports::ExportMode::kFullRows;
    for (int row = 0; row < rowCount; ++row) {
        const text::Text title = fullRows ? results.cell(row, run::kTitleColumn) : text::Text{};
        const text::Text landingUrl =
            fullRows ? results.cell(row, run::kLandingUrlColumn) : text::Text{};
        lines.add(title, landingUrl, results.cell(row, run::kDomainColumn));
    }
    return lines.take();
}

ExportOutcome ResultsExporter::writeTo(const ResultsList& results, const std::string& path,
                                       exports::ExportMode mode, exports::ExportEncoding encoding,
                                       exports::ExportFormat format) {
    return writeBuilt(path, encoding,
                      [&] { return buildContent(results, mode, encoding, format); });
}

ExportOutcome ResultsExporter::writeBuilt(const std::string& path, exports::ExportEncoding encoding,
                                          const std::function<exports::ExportContent()>& build) {
    // Nothing may escape: whatever goes wrong (memory running out included) ends this export
    // with its reason, and the rows and any old file stay as they were.
    ExportOutcome outcome;
    outcome.file = path;
    try {
        if (exports::IsSqliteDatabase(exports::ExportTarget(path))) {
            outcome.reason = kExportOverDatabaseReason;
            return outcome;
        }
        exports::ExportContent content = build();
        outcome.lineCount = content.lineCount;
        outcome.written = exports::WriteExportContent(path, content, encoding);
        if (!outcome.written) {
            outcome.reason = SystemErrorText(errno);
        }
    } catch (const std::bad_alloc&) {
        outcome.written = false;
        outcome.reason = SystemErrorText(ENOMEM);
    } catch (const std::exception& error) {
        outcome.written = false;
        outcome.reason = error.what();
    } catch (...) {
        outcome.written = false;
        outcome.reason = SystemErrorText(EIO);
    }
    return outcome;
}

bool ResultsExporter::run(const ResultsList& results, ExportPrompts& prompts,
                          exports::ExportMode mode, exports::ExportEncoding encoding) {
    ExportOutcome outcome;
    try {
        const std::optional<ExportTarget> target = prompts.chooseExportTarget(mode, encoding);
        if (!target) {
            return false;
        }
        outcome = writeTo(results, target->path, mode, target->encoding, target->format);
    } catch (...) {
        outcome.written = false;
        outcome.reason = SystemErrorText(EIO);
    }
    try {
        prompts.showExportOutcome(outcome);
    } catch (...) {
        // The box itself could not be shown; there is no other way left to tell the user.
    }
    return outcome.written;
}

}  // namespace tavrinel::frontend
