#include "app/window_app.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/demo_autopilot.h"
#include "app/main_window.h"
#include "app/qt_desktop.h"
#include "app/recorded_run.h"
#include "app/window_language.h"
#include "app/window_settings.h"
#include "app/window_texts.h"
#include "store/open_store.h"
#include "store/store_error.h"

namespace tavrinel::app {

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

int RunWindowApp(int& argc, char** argv, const settings::SettingsInForce& settings) {
    QApplication application(argc, argv);
    const WindowLanguage language(ChooseFace(settings.language, QLocale::system()));
    std::shared_ptr<WindowDatabase> database;
    std::string databaseError;
    const store::Durability durability = store::DurabilityFromName(settings.databaseSync)
                                             .value_or(store::Durability::kSurvivesPowerLoss);
    if (!settings.database.empty()) {
        try {
            // The window cannot cut a wait for a lost server short: a short one, after which the
            // run ends with the server's error (the connection is not opened again until the
            // window starts again).
            store::ServerWait wait;
            wait.wait = std::chrono::seconds(15);
            database =
                WindowDatabase::Open(settings.database.string(), durability, std::move(wait));
        } catch (const store::StoreError& failure) {
            databaseError = failure.what();
        }
    }
    // The desktop outlives the window: boxes still open for workers go only after it.
    QtDesktop desktop;
    MainWindow window(settings.run, desktop, database);
    window.setDatabaseDurability(durability);
    // Keeps the settings in force, for the settings dialog and to resolve them again after it.
    WindowSettings windowSettings(settings, window);
    window.show();
    if (!databaseError.empty()) {
        QTimer::singleShot(0, &window, [&desktop, databaseError] {
            desktop.showMessage(
                Tr(texts::kDatabaseUnavailable) + u'\n' + QString::fromStdString(databaseError),
                frontend::MessageIcon::kError, [] {});
        });
    }
    StartAutopilotFromEnvironment(window);
    return QApplication::exec();
}

}  // namespace tavrinel::app
