#include "app/window_settings.h"

#include <optional>
#include <utility>

#include "app/desktop.h"
#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "settings/settings_file.h"

namespace tavrinel::app {

WindowSettings::WindowSettings(settings::SettingsInForce inForce, MainWindow& window)
    : QObject(&window), inForce_(std::move(inForce)), window_(window) {
    connect(&window, &MainWindow::settingsRequested, this, &WindowSettings::openDialog);
}

void WindowSettings::openDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new SettingsDialog(inForce_, inForce_.settingsFile, window_.desktop(), &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &SettingsDialog::accepted, this, &WindowSettings::resolveAgain);
    dialog_->open();
}

void WindowSettings::resolveAgain() {
    try {
        const std::optional<settings::FileSettings> file =
            settings::LoadSettingsFile(inForce_.settingsFile);
        settings::SettingsInForce again = settings::ResolveSettings(
            inForce_.given, inForce_.environment, file ? &*file : nullptr);
        again.settingsFile = inForce_.settingsFile;
        inForce_ = std::move(again);
    } catch (const std::exception& error) {
        // Changed by hand since the dialog checked it: the window keeps what it had.
        window_.desktop().showMessage(
            Tr(texts::kSettingsNotApplied) + u'\n' + QString::fromUtf8(error.what()),
            frontend::MessageIcon::kError, [] {});
        return;
    }
    window_.setRunSettings(settings::PacedRunSettings(inForce_));
}

}  // namespace tavrinel::app
