#include "app/demo_autopilot.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "app/keyword_list_panel.h"
#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "app/window_texts.h"
#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
namespace {

constexpr int kPollMs = 100;
constexpr int kSettleMs = 400;  // lets the last rows and the caption paint before the grab

// The window as Qt draws it, so that a box shown meanwhile (the run's closing message) does
// not cover the list.
void SaveWindowAndQuit(MainWindow& window, const QString& path) {
    const bool saved = window.grab().save(path, "PNG");
    QCoreApplication::exit(saved ? 0 : 1);
}

// A dialog of the kind Dialog, once it is on screen (a window of its own, or one the window
// holds), saved and the program ended.
template <class Dialog>
void SaveDialogAndQuit(MainWindow& window, const QString& path) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, path] {
        QList<Dialog*> found = window.findChildren<Dialog*>();
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<Dialog*>(shown)) {
                found.append(dialog);
            }
        }
        for (Dialog* dialog : found) {
            if (dialog->isVisible()) {
                poll->stop();
                QTimer::singleShot(kSettleMs, dialog, [dialog, path] {
                    QCoreApplication::exit(dialog->grab().save(path, "PNG") ? 0 : 1);
                });
                return;
            }
        }
    });
    poll->start(kPollMs);
}

void ScreenshotWhenReady(MainWindow& window, const QString& path, int rowsWanted) {
    const auto* rows = window.findChild<QTableView*>(QString::fromUtf8(texts::names::kResultsList));
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, rows, path, rowsWanted] {
        const bool runEnded = window.startButtonCaption() == frontend::ui::StartCaption();
        if (rows->model()->rowCount() < rowsWanted && !runEnded) {
            return;
        }
        poll->stop();
        const QString scene = qEnvironmentVariable("TAVRINEL_SCREENSHOT_SCENE");
        QTimer::singleShot(kSettleMs, &window, [&window, path, scene] {
            if (scene == QStringLiteral("export")) {
                window.onExportFullInfoSelected();
                SaveDialogAndQuit<QFileDialog>(window, path);
            } else if (scene == QStringLiteral("settings")) {
                emit window.settingsRequested();
                SaveDialogAndQuit<SettingsDialog>(window, path);
            } else {
                SaveWindowAndQuit(window, path);
            }
        });
    });
    // The first poll comes after the start click has relabelled the button.
    poll->start(kPollMs);
}

}  // namespace

void StartAutopilotFromEnvironment(MainWindow& window) {
    const QString keyword = qEnvironmentVariable("TAVRINEL_AUTOSTART_KEYWORD");
    // Keywords separated by ";": the list, shown and run.
    const QString list = qEnvironmentVariable("TAVRINEL_AUTOSTART_LIST");
    if (!list.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, list] {
            window.keywordList().model().addKeywords(list.split(u';'));
            window.findChild<QToolButton*>(QString::fromUtf8(texts::names::kListSwitch))
                ->setChecked(true);
            window.findChild<QPushButton*>(QString::fromUtf8(texts::names::kStartButton))->click();
        });
    } else if (!keyword.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, keyword] {
            window.findChild<QLineEdit*>(QString::fromUtf8(texts::names::kKeywordEdit))
                ->setText(keyword);
            window.findChild<QPushButton*>(QString::fromUtf8(texts::names::kStartButton))->click();
        });
    }
    // WIDTHxHEIGHT: the window as a user who resized it would see it.
    const QStringList size = qEnvironmentVariable("TAVRINEL_SCREENSHOT_SIZE").split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        window.resize(size[0].toInt(), size[1].toInt());
    }
    const QString screenshot = qEnvironmentVariable("TAVRINEL_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        bool valid = false;
        const int rowsWanted = qEnvironmentVariableIntValue("TAVRINEL_SCREENSHOT_ROWS", &valid);
        ScreenshotWhenReady(window, screenshot, valid && rowsWanted > 0 ? rowsWanted : 20);
    }
}

}  // namespace tavrinel::app
