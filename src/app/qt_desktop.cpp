/*
 * Shows the program's message boxes, yes/no questions and file dialogs through Qt, and opens
 * addresses with the desktop's handler. showBlockingMessage and askYesNo run the box's own event
 * loop through exec and return only once it is closed. The other calls show a widget that does not
 * block and report back through a callback connected to its finished signal, so the caller goes on
 * at once. Each such widget deletes itself on close and is recorded in shown_ as a QPointer, which
 * turns null when its widget is deleted; the destructor deletes any still open.
 */
#include "app/qt_desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/window_language.h"
#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
namespace {

// The system's title of every box, "信息：", in the face in force.
QString BoxTitle() {
    return Localized(QString::fromStdString(text::SystemToUtf8(frontend::ui::MessageTitle())));
}

QMessageBox::Icon BoxIcon(frontend::MessageIcon icon) {
    return icon == frontend::MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Information;
}

// A box with the system's title and one OK button, owned by nobody.
std::unique_ptr<QMessageBox> MakeBox(const QString& message, frontend::MessageIcon icon) {
    auto box = std::make_unique<QMessageBox>(BoxIcon(icon), BoxTitle(), message, QMessageBox::Ok);
    // Closing a box never counts toward Qt's quit-on-last-window rule, so a box closed while the
    // main window is hidden or gone cannot end the program.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    return box;
}

// A file dialog that leaves the window usable and goes once closed.
QFileDialog* NewFileDialog(QFileDialog::AcceptMode mode, const QStringList& filters) {
    auto* dialog = new QFileDialog();
    // The dialog owns itself and is deleted after it closes, so only its own connected handlers
    // use the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(mode);
    // Saving accepts a name that does not exist yet; opening takes only an existing file.
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dialog->setNameFilters(filters);
    return dialog;
}

// The file a closed dialog confirmed; nothing when it was cancelled.
std::optional<QString> ChosenFile(const QFileDialog& dialog, int result) {
    const QStringList files = dialog.selectedFiles();
    // A cancel, an empty selection or an empty first name all give nullopt; only the first
    // selected file is used.
    if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) {
        return std::nullopt;
    }
    return files.first();
}

}  // namespace

QtDesktop::~QtDesktop() {
    // Entries whose widget has already closed and deleted itself are null, and deleting null does
    // nothing; widgets still open are deleted together with the desktop.
    for (const QPointer<QWidget>& widget : std::as_const(shown_)) {
        delete widget.data();
    }
}

void QtDesktop::showBlockingMessage(const QString& message, frontend::MessageIcon icon) {
    const std::unique_ptr<QMessageBox> box = MakeBox(message, icon);
    box->exec();  // application-modal: the window stays blocked until the box is closed
}

void QtDesktop::showMessage(const QString& message, frontend::MessageIcon icon,
                            std::function<void()> closed) {
    // Ownership moves from the unique_ptr to Qt: WA_DeleteOnClose deletes the box after the user
    // closes it.
    QMessageBox* box = MakeBox(message, icon).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The caller is not held here; it learns of the close only through closed, called from
    // finished.
    QObject::connect(box, &QDialog::finished, [closed = std::move(closed)] { closed(); });
    keepTrackOf(box);
    box->show();
}

void QtDesktop::showModalMessage(QWidget& window, const QString& message,
                                 frontend::MessageIcon icon, std::function<void()> closed) {
    QMessageBox* box = MakeBox(message, icon).release();
    // A child of the window: it blocks that window alone and goes with it.
    box->setParent(&window, box->windowFlags());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QDialog::finished, [closed = std::move(closed)] { closed(); });
    keepTrackOf(box);
    box->show();
}

bool QtDesktop::askYesNo(const QString& question) {
    QMessageBox box(QMessageBox::Question, BoxTitle(), question,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);  // Enter alone does not throw rows away
    box.setAttribute(Qt::WA_QuitOnClose, false);
    return box.exec() == QMessageBox::Yes;
}

void QtDesktop::askSavePath(const SaveRequest& request,
                            std::function<void(std::optional<SaveAnswer>)> chosen) {
    QFileDialog* dialog = NewFileDialog(QFileDialog::AcceptSave, request.filters);
    // request.filter indexes both filters and suffixes; an index outside the list gives an empty
    // filter and suffix through QStringList::value.
    dialog->selectNameFilter(request.filters.value(request.filter));
    dialog->setDefaultSuffix(request.suffixes.value(request.filter));
    // The overwrite question is asked only when the request wants it.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.folder.isEmpty()) {
        dialog->setDirectory(request.folder);
    }
    if (!request.fileName.isEmpty()) {
        dialog->selectFile(request.fileName);
    }
    // A name typed without a suffix gets the chosen kind's.
    QObject::connect(
        dialog, &QFileDialog::filterSelected,
        [dialog, filters = request.filters, suffixes = request.suffixes](const QString& filter) {
            dialog->setDefaultSuffix(suffixes.value(filters.indexOf(filter)));
        });
    QObject::connect(dialog, &QDialog::finished,
                     [dialog, filters = request.filters, chosen = std::move(chosen)](int result) {
                         std::optional<QString> file = ChosenFile(*dialog, result);
                         if (!file) {
                             chosen(std::nullopt);
                             return;
                         }
                         // A name filter not found in the list gives -1, which is clamped to the
                         // first kind, 0.
                         const int filter = filters.indexOf(dialog->selectedNameFilter());
                         chosen(SaveAnswer{std::move(*file), std::max(filter, 0)});
                     });
    keepTrackOf(dialog);
    dialog->show();
}

void QtDesktop::askOpenPath(const QStringList& filters,
                            std::function<void(std::optional<QString>)> chosen) {
    QFileDialog* dialog = NewFileDialog(QFileDialog::AcceptOpen, filters);
    QObject::connect(dialog, &QDialog::finished, [dialog, chosen = std::move(chosen)](int result) {
        chosen(ChosenFile(*dialog, result));
    });
    keepTrackOf(dialog);
    dialog->show();
}

bool QtDesktop::openAddress(const QUrl& address) { return QDesktopServices::openUrl(address); }

void QtDesktop::keepTrackOf(QWidget* shown) {
    // Entries of widgets already deleted are dropped first, so the list does not grow with every
    // box shown.
    shown_.removeAll(QPointer<QWidget>());
    shown_.append(shown);
}

}  // namespace tavrinel::app
