#include "app/window_settings.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/desktop.h"
#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "run/identity_pool.h"
#include "settings/identities.h"
#include "settings/settings_file.h"
#include "store/open_store.h"

namespace tavrinel::app {

WindowSettings::WindowSettings(settings::SettingsInForce inForce, MainWindow& window)
    : QObject(&window), inForce_(std::move(inForce)), window_(window) {
    connect(&window, &MainWindow::settingsRequested, this, &WindowSettings::openDialog);
    applyIdentities();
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
    applyIdentities();
}

void WindowSettings::applyIdentities() {
    // Without a proxies list (or with a proxy given on the command line, which takes its
    // place) the window keeps its one way out: the process's proxy and cookies.
    // A shared database's queue is worked through identities, one at least: the proxy or the
    // direct way then.
    const auto proxyOrigin = inForce_.origins.find("proxy");
    const bool proxiesList = !inForce_.proxies.empty() && (proxyOrigin == inForce_.origins.end() ||
                                                           proxyOrigin->second != "option");
    if (!proxiesList && !store::NamesServer(inForce_.database.string())) {
        window_.setIdentities(nullptr);
        return;
    }
    try {
        run::IdentityPolicy policy;
        policy.delay = inForce_.delay.value_or(run::DelayRange{});
        policy.cooldownSeconds = inForce_.cooldownSeconds.value_or(policy.cooldownSeconds);
        policy.retries = inForce_.retries.value_or(policy.retries);
        window_.setIdentities(std::make_shared<run::IdentityPool>(
            settings::MakeIdentities(settings::RoutesInForce(inForce_), inForce_, {}), policy));
    } catch (const std::exception& error) {
        window_.setIdentities(nullptr, QString::fromUtf8(error.what()));
    }
}

}  // namespace tavrinel::app
