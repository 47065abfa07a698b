/*
 * Carries the calls of runs and exports over to the main window on its UI thread through the
 * dispatcher. Caption and counter updates go through dispatcher_->run. Prompts that wait for the
 * user go through await: a non-blocking widget is shown and handed a reply to call when it closes,
 * and await's second argument is the value returned when no answer comes. Message and end calls
 * made on the UI thread itself show a blocking box instead.
 */
#include "app/qt_window_operations.h"

#include <QFile>
#include <utility>

#include "app/desktop.h"
#include "app/export_file_dialog.h"
#include "app/main_window.h"
#include "app/window_language.h"
#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
namespace {

// The engine's texts in the window's face.
QString Shown(const text::Text& message) {
    return Localized(QString::fromStdString(text::SystemToUtf8(message)));
}

}  // namespace

QtWindowOperations::QtWindowOperations(MainWindow& window, std::shared_ptr<UiDispatcher> dispatcher)
    : window_(window), dispatcher_(std::move(dispatcher)) {}

void QtWindowOperations::setStartButtonCaption(const text::Text& caption) {
    // The caption is captured by reference; it stays alive only because the calling worker waits
    // until the dispatcher has run this.
    dispatcher_->run([&] { window_.setStartButtonCaption(caption); });
}

void QtWindowOperations::setWindowCaption(const text::Text& caption) {
    dispatcher_->run([&] { window_.setWindowCaption(caption); });
}

void QtWindowOperations::resetPageCounter(const frontend::PageCounter& counter) {
    // Resetting only shows the counter's caption as it stands, the same as showPageCounter.
    showPageCounter(counter);
}

void QtWindowOperations::showPageCounter(const frontend::PageCounter& counter) {
    dispatcher_->run([&] { window_.setPageCounterCaption(counter.caption()); });
}

void QtWindowOperations::showMessage(const text::Text& message, frontend::MessageIcon icon) {
    // On the UI thread the box runs its own event loop through exec and returns once it is closed.
    if (dispatcher_->onUiThread()) {
        dispatcher_->run([&] { window_.desktop().showBlockingMessage(Shown(message), icon); });
        return;
    }
    // The text crosses threads as plain bytes; Qt's strings are made on the UI thread.
    dispatcher_->await<bool>(
        [this, message, icon](UiDispatcher::Reply<bool> closed) {
            window_.desktop().showMessage(Shown(message), icon,
                                          [closed = std::move(closed)] { closed(true); });
        },
        false);
}

void QtWindowOperations::showEnd(const std::vector<frontend::EndMessage>& messages) {
    // All of the end's messages are joined into one text with one icon, so the user closes a
    // single box.
    const frontend::EndMessage end = frontend::JoinedEndMessage(messages);
    if (dispatcher_->onUiThread()) {
        dispatcher_->run([&] { window_.desktop().showBlockingMessage(Shown(end.text), end.icon); });
        return;
    }
    dispatcher_->await<bool>(
        [this, end](UiDispatcher::Reply<bool> closed) {
            // Window-modal: it blocks only the main window and, as that window's child, is
            // destroyed along with it.
            window_.desktop().showModalMessage(window_, Shown(end.text), end.icon,
                                               [closed = std::move(closed)] { closed(true); });
        },
        false);
}

std::optional<std::string> QtWindowOperations::chooseExportFile() {
    // A full-rows export in the system encoding; only the chosen path is kept, and the chosen
    // encoding and format are dropped.
    std::optional<frontend::ExportTarget> target =
        chooseExportTarget(exports::ExportMode::kFullRows, exports::ExportEncoding::kSystem);
    return target ? std::optional<std::string>(std::move(target->path)) : std::nullopt;
}

std::optional<frontend::ExportTarget> QtWindowOperations::chooseExportTarget(
    exports::ExportMode mode, exports::ExportEncoding /*encoding*/) {
    using Target = std::optional<frontend::ExportTarget>;
    return dispatcher_->await<Target>(
        [this, mode](UiDispatcher::Reply<Target> reply) {
            // The dialog is given the keyword box's text; nullopt is returned both on a cancel and
            // when the window has gone.
            window_.exportFileDialog().ask(
                mode, window_.keyword(),
                [reply = std::move(reply)](std::optional<ExportChoice> choice) {
                    if (!choice) {
                        reply(std::nullopt);
                        return;
                    }
                    // File names go to the file system in its own encoding.
                    reply(frontend::ExportTarget{QFile::encodeName(choice->path).toStdString(),
                                                 choice->encoding, choice->format});
                });
        },
        std::nullopt);
}

}  // namespace tavrinel::app
