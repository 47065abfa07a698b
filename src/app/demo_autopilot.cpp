#include "app/demo_autopilot.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>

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

// The window with a menu popped up over it, as the screen shows them: a menu is a window of its
// own, which the window's own picture leaves out. The run's closing box is closed first, as a
// user would before using the menu, and the window moved wholly onto the screen.
void SaveWithMenuAndQuit(MainWindow& window, QMenu& menu, std::function<QPoint()> at,
                         const QString& path) {
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(shown); box != nullptr && box->isVisible()) {
            box->accept();
        }
    }
    window.move(window.screen()->availableGeometry().topLeft());
    QTimer::singleShot(kSettleMs, &window, [&window, &menu, at = std::move(at), path] {
        menu.popup(at());
        QTimer::singleShot(kSettleMs, &window, [&window, &menu, path] {
            const QRect area = window.frameGeometry().united(menu.geometry());
            const bool saved = window.screen()
                                   ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                   .save(path, "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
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
            } else if (scene == QStringLiteral("menu")) {
                auto* results =
                    window.findChild<QTableView*>(QString::fromUtf8(texts::names::kResultsList));
                SaveWithMenuAndQuit(
                    window, *window.findChild<QMenu*>(QString::fromUtf8(texts::names::kMenu)),
                    [results] { return results->viewport()->mapToGlobal(QPoint(120, 60)); }, path);
            } else if (scene == QStringLiteral("listmenu")) {
                auto* list =
                    window.findChild<QTableView*>(QString::fromUtf8(texts::names::kListView));
                list->setCurrentIndex(list->model()->index(0, 0));
                SaveWithMenuAndQuit(
                    window, window.keywordList().rowMenu(),
                    [list] { return list->viewport()->mapToGlobal(QPoint(40, 8)); }, path);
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
