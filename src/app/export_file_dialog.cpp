/*
 * Turns an export request into a save dialog and the dialog's answer into an ExportChoice,
 * remembering the folder and file kind last confirmed so the next dialog starts from them. ask
 * builds a SaveRequest whose filters and suffixes are read from kFileKinds in array order, so the
 * index the dialog returns picks the same row back out for encoding and format. proposedName joins
 * a cleaned keyword, the translated kind of export, today's date and the remembered kind's suffix.
 * Both folder_ and filter_ change only on a confirmed answer whose filter index is in range.
 */
#include "app/export_file_dialog.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <array>
#include <utility>

#include "app/window_language.h"
#include "app/window_texts.h"

namespace tavrinel::app {
namespace {

// One row per file kind; its place in kFileKinds is the index shared by filter_,
// SaveRequest::filter and SaveAnswer::filter.
struct FileKind {
    const char* filter;
    const char* suffix;
    exports::ExportEncoding encoding;
    exports::ExportFormat format;
};

// In the order the dialog lists them: the system's text first, as it always was.
constexpr std::array kFileKinds = {
    FileKind{texts::kExportFileFilter, texts::kExportDefaultSuffix,
             exports::ExportEncoding::kSystem, exports::ExportFormat::kLines},
    FileKind{texts::kExportUtf8Filter, texts::kExportDefaultSuffix, exports::ExportEncoding::kUtf8,
             exports::ExportFormat::kLines},
    FileKind{texts::kExportCsvFilter, texts::kExportCsvSuffix, exports::ExportEncoding::kUtf8,
             exports::ExportFormat::kCsv},
};

// A keyword as part of a file name: no folder separator, no control character, no leading dot.
QString FileNamePart(const QString& keyword) {
    // Trimming comes first, so spaces around the keyword are dropped rather than kept in the name.
    QString part = keyword.trimmed();
    for (QChar& c : part) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            c = u'_';
        }
    }
    // Dots are stripped after the separators are replaced, so "../x" becomes ".._x" and then "_x".
    while (part.startsWith(u'.')) {
        part.remove(0, 1);
    }
    // The cleaned keyword is cut to its first 100 characters.
    return part.left(100);
}

}  // namespace

ExportFileDialog::ExportFileDialog(Desktop& desktop, QObject* parent, std::function<QDate()> today)
    : QObject(parent), desktop_(desktop), today_(std::move(today)) {
    setObjectName(QString::fromUtf8(texts::names::kExportDialog));
}

QString ExportFileDialog::proposedName(exports::ExportMode mode, const QString& keyword) const {
    const QString kind = Tr(mode == exports::ExportMode::kDomains ? texts::kExportKindDomains
                                                                  : texts::kExportKindRows);
    const QString part = FileNamePart(keyword);
    // A keyword that cleans to nothing drops the leading "part_", leaving kind_yyyyMMdd.suffix.
    return (part.isEmpty() ? QString() : part + u'_') + kind + u'_' +
           today_().toString(QStringLiteral("yyyyMMdd")) + u'.' +
           QString::fromUtf8(kFileKinds.at(static_cast<std::size_t>(filter_)).suffix);
}

void ExportFileDialog::ask(exports::ExportMode mode, const QString& keyword,
                           std::function<void(std::optional<ExportChoice>)> chosen) {
    SaveRequest request;
    request.folder = folder_;
    request.fileName = proposedName(mode, keyword);
    for (const FileKind& kind : kFileKinds) {
        request.filters.append(Tr(kind.filter));
        request.suffixes.append(QString::fromUtf8(kind.suffix));
    }
    request.filter = filter_;
    desktop_.askSavePath(request, [self = QPointer<ExportFileDialog>(this),
                                   chosen = std::move(chosen)](std::optional<SaveAnswer> answer) {
        // An answer with a filter index outside kFileKinds is handled like a cancel, and the
        // remembered folder and kind stay as they were.
        if (!answer || answer->filter < 0 || answer->filter >= std::ssize(kFileKinds)) {
            chosen(std::nullopt);
            return;
        }
        const auto index = static_cast<std::size_t>(answer->filter);
        // The dialog object may be gone by the time the answer arrives; chosen still gets the
        // file, only the memory for the next dialog is skipped.
        if (self) {
            // Only the folder is kept, not the file name, so the next dialog proposes a fresh name
            // there.
            self->folder_ = QFileInfo(answer->path).absolutePath();
            self->filter_ = answer->filter;
        }
        const FileKind& kind = kFileKinds.at(index);
        chosen(ExportChoice{answer->path, kind.encoding, kind.format});
    });
}

}  // namespace tavrinel::app
