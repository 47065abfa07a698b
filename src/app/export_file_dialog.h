#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/desktop.h"
#include "export/export_lines.h"

namespace tavrinel::app {

// What an export writes: the file, and in which text and form.
struct ExportChoice {
    QString path;
    exports::ExportEncoding encoding = exports::ExportEncoding::kSystem;
    exports::ExportFormat format = exports::ExportFormat::kLines;
};

// The save dialog that both exports share. It proposes KEYWORD_KIND_YYYYMMDD with the suffix of
// the kind of file last chosen, in the folder last chosen (a later export must not overwrite
// the last file by a slip of Enter). User-interface thread only.
class ExportFileDialog : public QObject {
    Q_OBJECT

  public:
    // today gives the date of the proposed name.
    ExportFileDialog(Desktop& desktop, QObject* parent,
                     std::function<QDate()> today = &QDate::currentDate);

    // Shows the dialog for an export of mode from the rows of keyword; chosen gets the file and
    // its kind, which the next dialog starts from, or nullopt when the user cancelled, which
    // leaves them as they were.
    void ask(exports::ExportMode mode, const QString& keyword,
             std::function<void(std::optional<ExportChoice>)> chosen);

    // The file name proposed for an export of mode from the rows of keyword.
    QString proposedName(exports::ExportMode mode, const QString& keyword) const;

  private:
    Desktop& desktop_;
    std::function<QDate()> today_;
    QString folder_;
    int filter_ = 0;
};

}  // namespace tavrinel::app
