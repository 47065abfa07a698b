/*
 * Supplies the base fixture for window tests: SetUp opens a fresh main window, shown and active on
 * a scripted fake desktop, and TearDown destroys it. Helpers find the window's controls and menu
 * items by object name or text, read the results view back into rows, and run work on a worker
 * thread while this thread turns the event loop. Tests wait for the view or the desktop to catch
 * up by polling with WaitUntil. Two free helpers convert between the system's text encoding and Qt
 * strings so shown texts can be compared.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/qt_window_operations.h"
#include "app/recorded_run.h"
#include "app/window_texts.h"
#include "fake_desktop.h"
#include "frontend/results_list.h"
#include "frontend/ui_texts.h"
#include "run/result_row.h"
#include "text/charset_converter.h"
#include "wait_until.h"

namespace tavrinel::test_support {

// Goes through UTF-8 to compare system text with what widgets show.
inline QString Shown(const text::Text& systemText) {
    return QString::fromStdString(text::SystemToUtf8(systemText));
}

inline text::Text System(const char* utf8) { return text::Utf8ToSystem(utf8); }

// The main window on the offscreen platform with a scripted desktop. The desktop outlives the
// window, as in the program.
class WindowTest : public ::testing::Test {
  protected:
    // Opens with default collection settings and no database; a test that needs others calls
    // openWindow again, which builds the new window and then destroys the old one.
    void SetUp() override { openWindow({}); }
    // TearDown runs before a derived fixture's members are destroyed, so the window goes first,
    // while members such as a language face still exist.
    void TearDown() override { window.reset(); }

    void openWindow(run::CollectionSettings settings,
                    std::shared_ptr<app::WindowDatabase> database = nullptr) {
        window =
            std::make_unique<app::MainWindow>(std::move(settings), desktop, std::move(database));
        window->show();
        window->activateWindow();
        // Key and mouse tests need the active window; this ASSERT stops only openWindow, but the
        // failure is still recorded against the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // findChild works on any QObject, so this also finds timers and menus; the EXPECT lets callers
    // go on with nullptr.
    template <class Widget>
    Widget* control(const char* name) const {
        auto* found = window->findChild<Widget*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* keywordEdit() const { return control<QLineEdit>(app::texts::names::kKeywordEdit); }
    QLineEdit* pageCountEdit() const {
        return control<QLineEdit>(app::texts::names::kPageCountEdit);
    }
    QPushButton* startButton() const {
        return control<QPushButton>(app::texts::names::kStartButton);
    }
    QLabel* pageCounter() const { return control<QLabel>(app::texts::names::kPageCounter); }
    QCheckBox* autoScrollBox() const {
        return control<QCheckBox>(app::texts::names::kAutoScrollBox);
    }
    QTimer* autoScrollTimer() const { return control<QTimer>(app::texts::names::kAutoScrollTimer); }
    QTableView* list() const { return control<QTableView>(app::texts::names::kResultsList); }
    QMenu* menu() const { return control<QMenu>(app::texts::names::kMenu); }

    // Compares each item's shown text with the given text exactly, so an item whose text is
    // translated is not found by its untranslated text.
    QAction* menuItem(const char* utf8Text) const {
        for (QAction* action : menu()->actions()) {
            if (action->text() == QString::fromUtf8(utf8Text)) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu item " << utf8Text;
        return nullptr;
    }

    // Reads the display role of a cell through the view's model.
    QString cellShown(int row, int column) const {
        return list()->model()->index(row, column).data().toString();
    }

    // Every row the view shows, read back into the system's text.
    std::vector<run::ResultRow> rowsShown() const {
        std::vector<run::ResultRow> rows;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const auto cell = [&](int column) {
                return text::Utf8ToSystem(cellShown(row, column).toStdString());
            };
            // Only columns 0 to 3 are read back; the row's other fields stay default.
            rows.push_back(
                {.id = cell(0), .title = cell(1), .landingUrl = cell(2), .domain = cell(3)});
        }
        return rows;
    }

    void clickStart() { QTest::mouseClick(startButton(), Qt::LeftButton); }

    // Runs body on a worker thread, as a run or an export would, while this thread keeps the
    // event loop going; returns the body's result.
    template <class Body>
    auto onWorker(Body body) {
        // std::launch::async starts the body on a new thread at once. When WaitUntil times out
        // after its 20 seconds, EXPECT records a failure, and get() then still blocks until the
        // body ends.
        auto result = std::async(std::launch::async, body);
        EXPECT_TRUE(WaitUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }

    // Appends complete rows from a worker, as a run fills them, and waits until the view shows
    // them.
    void appendRows(const std::vector<run::ResultRow>& rows) {
        // The lambda holds its own shared pointer, so the list lives as long as the worker uses
        // it.
        std::shared_ptr<frontend::ResultsList> results = window->results();
        onWorker([&rows, results] {
            for (const run::ResultRow& row : rows) {
                frontend::FillRow(*results, results->appendRow(row.id), row);
            }
            return true;
        });
        // Taken after the worker ends, so it counts every row, including rows present before.
        const int expected = results->rowCount();
        ASSERT_TRUE(WaitUntil([&] { return list()->model()->rowCount() == expected; }));
    }

    bool waitForMessage(const text::Text& message) {
        // Polls the fake desktop while turning events, converting the message to the shown form
        // first.
        return WaitUntil([&] { return desktop.hasMessage(Shown(message)); });
    }

    FakeDesktop desktop;
    std::unique_ptr<app::MainWindow> window;
};

}  // namespace tavrinel::test_support
