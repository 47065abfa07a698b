/*
 * Tests that QtDesktop shows its message boxes and save dialog with the expected Qt settings, and
 * reports the user's answer through the callback it is given. Each test calls a QtDesktop method,
 * finds the resulting dialog with ShownTopLevel, and checks its properties. It then drives the
 * dialog with QTest clicks or direct accept and reject calls, and checks what the callback
 * received. The dialog is looked up straight after the call, so each test expects the method to
 * have shown it before returning.
 */
#include "app/qt_desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include "support/case_name.h"

namespace tavrinel::app {
namespace {

// The one top-level widget of type Widget that is showing, or nullptr.
template <class Widget>
Widget* ShownTopLevel() {
    // Hidden widgets are skipped, so a dialog that has been closed but not yet deleted does not
    // count as shown; the first visible match in Qt's list wins.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// One icon case: the frontend icon passed to showMessage and the QMessageBox icon the box must
// then show; name only labels the case.
struct BoxCase {
    const char* name;
    frontend::MessageIcon icon;
    QMessageBox::Icon shown;
};

// Lets gtest print a case by its name in test names and failure messages instead of as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class QtDesktopBoxTest : public ::testing::TestWithParam<BoxCase> {};

// A box for a worker: the system's title, one OK button, not modal, and "closed" only once the
// user has pressed OK.
TEST_P(QtDesktopBoxTest, WorkerBoxIsNonModalWithOneOkButton) {
    QtDesktop desktop;
    bool closed = false;
    desktop.showMessage(u"采集已停止"_qs, GetParam().icon, [&] { closed = true; });
    QMessageBox* box = ShownTopLevel<QMessageBox>();
    ASSERT_NE(box, nullptr);
    // The title is set by QtDesktop itself and is not taken from the message text.
    EXPECT_EQ(box->windowTitle(), u"信息："_qs);
    EXPECT_EQ(box->text(), u"采集已停止"_qs);
    EXPECT_EQ(box->icon(), GetParam().shown);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    // With no parent and WA_QuitOnClose off, the box stands alone, and closing it does not end the
    // application even when it is the last window.
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
    // Showing the box must not call the reply; only pressing OK does.
    EXPECT_FALSE(closed);

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(closed);
}

// Runs the box test once per icon, with test names taken from test_support::CaseName.
INSTANTIATE_TEST_SUITE_P(
    Icons, QtDesktopBoxTest,
    ::testing::Values(BoxCase{"Information", frontend::MessageIcon::kInformation,
                              QMessageBox::Information},
                      BoxCase{"Error", frontend::MessageIcon::kError, QMessageBox::Critical}),
    test_support::CaseName());

// Boxes still open when the desktop goes are closed without a reply: their workers learn that
// the window is gone rather than that the user pressed OK.
TEST(QtDesktopTest, OpenBoxesGoWithTheDesktopWithoutAReply) {
    auto desktop = std::make_unique<QtDesktop>();
    bool closed = false;
    // The reply lambda holds the only strong reference to dropped, so watch expiring proves that
    // QtDesktop destroyed the reply, not merely that it skipped calling it.
    auto dropped = std::make_shared<bool>();
    std::weak_ptr<bool> watch = dropped;
    desktop->showMessage(u"x"_qs, frontend::MessageIcon::kInformation,
                         [&closed, dropped = std::move(dropped)] { closed = true; });
    ASSERT_NE(ShownTopLevel<QMessageBox>(), nullptr);
    // Destroying the desktop must close the open box without calling its reply.
    desktop.reset();
    EXPECT_EQ(ShownTopLevel<QMessageBox>(), nullptr);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(watch.expired());  // the reply itself is gone
}

// A run's end blocks its window, and that window alone, until the user presses OK; the caller
// does not wait for it.
TEST(QtDesktopTest, ModalBoxBlocksItsWindowUntilClosed) {
    QWidget window;
    // The button is a child of window and is deleted with it.
    auto* button = new QPushButton(u"开始"_qs, &window);
    window.resize(200, 100);
    window.show();
    // Waiting for exposure ensures the window has a native handle for the window-system clicks
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Sends the click to the window handle at the button's centre, so it goes through Qt's
    // window-system input path, where a window-modal box blocks it.
    const auto clickThroughTheWindowSystem = [&] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&window, button->rect().center()));
    };

    QtDesktop desktop;
    bool closed = false;
    // showModalMessage returns at once, and the test carries on while the box is open.
    desktop.showModalMessage(window, u"采集已停止"_qs, frontend::MessageIcon::kInformation,
                             [&] { closed = true; });
    QMessageBox* box = ShownTopLevel<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), u"信息："_qs);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    clickThroughTheWindowSystem();
    // While the box is open, the click must not reach the button.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(closed);

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(closed);
    // The box may disappear only after events are processed, so wait until none is shown before
    // clicking again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownTopLevel<QMessageBox>() == nullptr; }));
    clickThroughTheWindowSystem();
    // With the box gone, the same click now reaches the button.
    EXPECT_EQ(clicks, 1);
}

TEST(QtDesktopTest, SaveDialogOffersTheKindsOfFileAndStartsFromTheRequest) {
    QtDesktop desktop;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The outer optional records whether the reply ran at all; the inner one holds the answer,
    // which is nullopt for a cancel.
    std::optional<std::optional<SaveAnswer>> chosen;
    SaveRequest request;
    request.folder = folder.path();
    request.fileName = u"Morvesk_域名_20261213.csv"_qs;
    request.filters = QStringList{u"文本文件（*.txt）(*.txt)"_qs, u"CSV（*.csv）(*.csv)"_qs};
    request.suffixes = QStringList{u"txt"_qs, u"csv"_qs};
    // filter indexes both filters and suffixes, so the dialog starts on the CSV filter with the
    // csv suffix.
    request.filter = 1;
    desktop.askSavePath(request, [&](const std::optional<SaveAnswer>& answer) { chosen = answer; });
    QFileDialog* dialog = ShownTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), request.filters);
    EXPECT_EQ(dialog->selectedNameFilter(), request.filters[1]);
    EXPECT_EQ(dialog->defaultSuffix(), u"csv"_qs);
    // Overwrite confirmation must stay on.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    // The preselected file is fileName inside folder.
    EXPECT_EQ(dialog->selectedFiles().value(0), folder.filePath(request.fileName));
    EXPECT_FALSE(chosen.has_value());

    dialog->selectNameFilter(request.filters[0]);
    // The signal is emitted by hand, as a user's choice would be, and the default suffix must
    // follow it to suffixes[0].
    emit dialog->filterSelected(request.filters[0]);
    EXPECT_EQ(dialog->defaultSuffix(), u"txt"_qs);
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
    ASSERT_TRUE(chosen.has_value() && chosen->has_value());
    // The answer carries the index of the filter the user ended on: 0 after the switch above.
    EXPECT_EQ((*chosen)->filter, 0);
    // Only the folder is checked, since the final file name depends on the dialog's suffix
    // handling.
    EXPECT_TRUE((*chosen)->path.startsWith(folder.path())) << (*chosen)->path.toStdString();
}

TEST(QtDesktopTest, ACancelledSaveDialogAnswersNothing) {
    QtDesktop desktop;
    std::optional<std::optional<SaveAnswer>> chosen;
    SaveRequest request;
    // No folder or fileName is set, and there is only one filter.
    request.filters = QStringList{u"文本文件（*.txt）(*.txt)"_qs};
    request.suffixes = QStringList{u"txt"_qs};
    desktop.askSavePath(request, [&](const std::optional<SaveAnswer>& answer) { chosen = answer; });
    QFileDialog* dialog = ShownTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    // Rejecting still calls the reply, once, with nullopt.
    dialog->reject();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, std::nullopt);
}

}  // namespace
}  // namespace tavrinel::app
