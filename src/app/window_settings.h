#pragma once

#include <QObject>
#include <QPointer>

#include "settings/settings_in_force.h"

namespace tavrinel::app {

class MainWindow;
class SettingsDialog;

// The settings in force in the window. Its menu's "设置…" opens the settings dialog over them;
// once the dialog has changed the settings file, they are resolved again over the file as it
// now is, with the options and the environment they came with, and the window's next run takes
// them (a run under way keeps those it started with). A proxies list in force gives the runs
// their identities; a list that cannot be used is said when a run would start. A child of the
// window, which must not outlive it.
class WindowSettings : public QObject {
    Q_OBJECT

  public:
    WindowSettings(settings::SettingsInForce inForce, MainWindow& window);

    const settings::SettingsInForce& inForce() const { return inForce_; }

  public slots:
    // Opens the dialog, window-modal; one already open is raised instead.
    void openDialog();

  private:
    void resolveAgain();
    // The identities of the settings' proxies list for the window's next runs.
    void applyIdentities();

    settings::SettingsInForce inForce_;
    MainWindow& window_;
    QPointer<SettingsDialog> dialog_;
};

}  // namespace tavrinel::app
