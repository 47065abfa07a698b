/*
 * Tests the main window through the WindowTest fixture and the fake desktop. The areas covered are
 * layout and initial texts, resizing and centring, the results list, start-click checks, the
 * page-count box, workers reporting through the window's operations, auto-scroll, the menu,
 * delete-all, tips, copying and opening addresses. Widgets are found by the object names in
 * app::texts::names. Boxes, questions and opened addresses land in the fake desktop's records,
 * which the tests read instead of real dialogs. Tests with many inputs run over small case
 * structs, each with a PrintTo that names the case.
 */
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QToolTip>
#include <span>

#include "frontend/page_counter.h"
#include "frontend/run_presenter.h"
#include "support/case_name.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

// An object name and the text expected in its "text" property. The property is read generically,
// so labels, edits, check boxes and buttons share one check.
struct ControlCase {
    const char* name;
    QString text;
};

// The controls keep the window definition's order and texts at any size: the inputs and the
// button on the first line, auto-scroll, the page counter (centred) and the row count on the
// second, the list below taking what is left.
TEST_F(WindowTest, ShowsEveryControlInItsPlaceWithItsInitialText) {
    // Listed left to right. The loop below checks that each control starts at or after the
    // previous one's right edge.
    const ControlCase firstLine[] = {
        {app::texts::names::kKeywordLabel, u"关键字："_qs},
        {app::texts::names::kKeywordEdit, u"Morvesk"_qs},
        {app::texts::names::kPageCountLabel, u"页数："_qs},
        {app::texts::names::kPageCountEdit, u"10"_qs},
        {app::texts::names::kStartButton, u"开始"_qs},
    };
    const ControlCase secondLine[] = {
        {app::texts::names::kAutoScrollBox, u"滚动显示"_qs},
        {app::texts::names::kPageCounter, u"当前页：0"_qs},
        {app::texts::names::kRowCountLabel, u"共 0 条"_qs},
    };
    EXPECT_EQ(window->size(), app::kClientSize);
    const QWidget* list = control<QWidget>(app::texts::names::kResultsList);
    ASSERT_NE(list, nullptr);
    using Line = std::span<const ControlCase>;
    // std::span lets both arrays, which differ in length, go through one loop.
    for (const Line line : {Line(firstLine), Line(secondLine)}) {
        const QWidget* previous = nullptr;
        for (const ControlCase& c : line) {
            const QWidget* widget = control<QWidget>(c.name);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->isVisible()) << c.name;
            EXPECT_EQ(widget->property("text").toString(), c.text) << c.name;
            // The list's top marks the end of the two control lines, so every control must sit
            // above it.
            EXPECT_LE(widget->geometry().bottom(), list->geometry().top()) << c.name;
            if (previous != nullptr) {
                EXPECT_LE(previous->geometry().right(), widget->geometry().left()) << c.name;
                // Equal vertical centres are how "on one line" is checked. The comparison is
                // exact, so a one-pixel shift fails.
                EXPECT_EQ(previous->geometry().center().y(), widget->geometry().center().y())
                    << c.name;
            }
            previous = widget;
        }
    }
    // The second line starts below the first line's keyword box.
    EXPECT_GT(autoScrollBox()->geometry().top(), keywordEdit()->geometry().bottom());
    // Within one pixel of the window's middle, to allow for integer rounding of the centre.
    EXPECT_NEAR(pageCounter()->geometry().center().x(), window->width() / 2.0, 1.0);
    EXPECT_EQ(window->windowTitle(), u"Tavrinel V1.5.1"_qs);
    EXPECT_NE(window->minimumSize(), window->maximumSize());  // the user may resize it
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(autoScrollBox()->isChecked());
    EXPECT_FALSE(autoScrollTimer()->isActive());
    EXPECT_TRUE(startButton()->isDefault());
    // Pure blue text for the page counter.
    EXPECT_EQ(pageCounter()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(pageCounter()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(keywordEdit()->alignment(), Qt::AlignCenter);
    // The export dialog exists as a named child from the start, before any export is chosen.
    EXPECT_NE(control<QObject>(app::texts::names::kExportDialog), nullptr);
}

// A larger window gives its room to the keyword box and the list, and the list to its columns;
// a column the user has dragged keeps its width.
TEST_F(WindowTest, GrowsWithTheWindow) {
    QTableView* view = list();
    const int keywordWidth = keywordEdit()->width();
    // These widths are recorded at the initial size so that growth can be measured against them.
    const int titleWidth = view->columnWidth(1);
    const int addressWidth = view->columnWidth(2);
    window->resize(1000, 600);
    // Layout follows the resize through the event loop, so the test waits for the list to pass 900
    // pixels before measuring.
    ASSERT_TRUE(WaitUntil([&] { return view->width() > 900; }, std::chrono::seconds(2)));

    // At most 20 pixels of width and 100 of height are left for everything besides the list.
    EXPECT_GE(view->width(), 1000 - 20);
    EXPECT_GE(view->height(), 600 - 100);
    EXPECT_GT(keywordEdit()->width(), keywordWidth + 300);
    // The start button's right edge lines up with the list's.
    EXPECT_EQ(startButton()->geometry().right(), view->geometry().right());
    EXPECT_GT(view->columnWidth(1), titleWidth + 80);
    EXPECT_GT(view->columnWidth(2), addressWidth + 150);
    int columns = 0;
    // Every column stays Interactive, so the user can drag it, and the four widths together
    // exactly fill the viewport, with no gap and no overflow.
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(column), QHeaderView::Interactive);
        columns += view->columnWidth(column);
    }
    EXPECT_EQ(columns, view->viewport()->width());

    // resizeSection changes the width as a user's drag would. Shrinking the window back must then
    // leave column 1 at 90.
    view->horizontalHeader()->resizeSection(1, 90);  // as the user's drag does
    window->resize(app::kClientSize);
    ASSERT_TRUE(WaitUntil([&] { return view->width() < 700; }, std::chrono::seconds(2)));
    EXPECT_EQ(view->columnWidth(1), 90);
}

TEST_F(WindowTest, IsCentredOnThePrimaryScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(
        app::CentredTopLeft(screen, app::kOuterSize),
        QPoint(screen.x() + (screen.width() - 621) / 2, screen.y() + (screen.height() - 370) / 2));
    // Half the spare room goes on each side. On a 1366x768 screen the 621x370 outer size leaves
    // 745 and 398, and integer halves give 372 and 199.
    EXPECT_EQ(app::CentredTopLeft({0, 0, 1366, 768}, app::kOuterSize), QPoint(372, 199));
}

TEST_F(WindowTest, ResultsListHasFourColumnsAndSelectsWholeRows) {
    const QTableView* view = list();
    ASSERT_EQ(view->model()->columnCount(), 4);
    const QStringList titles{u"Id"_qs, u"标题"_qs, u"页面地址"_qs, u"域名"_qs};
    // These are minimum widths. The title, address and domain columns may grow to fill the list,
    // but the Id column keeps exactly 40.
    const int widths[] = {40, 140, 250, 150};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(view->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_GE(view->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(view->columnWidth(0), widths[0]);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Cells cannot be edited, and with sorting off the rows stay in the order they were appended.
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view->isSortingEnabled());
    EXPECT_TRUE(view->horizontalHeader()->isVisible());
}

// What a start click does with the engine's decision (DecideStartStop owns the order of the
// checks): the box it shows, blocking the window, and the button's caption.
struct StartClickCase {
    const char* name;
    const char* keyword;
    const char* pageCount;
    bool running;         // the button reads "停止" before the click
    const char* message;  // the blocking box shown, or nullptr
    // The button's caption once the click has been handled.
    const char* captionAfter;
};

void PrintTo(const StartClickCase& c, std::ostream* os) { *os << c.name; }

// WindowTest is not a TestWithParam, so the parameter interface is mixed in.
class StartClickTest : public WindowTest, public ::testing::WithParamInterface<StartClickCase> {};

TEST_P(StartClickTest, ChecksInputsBeforeTheCaption) {
    const StartClickCase& c = GetParam();
    keywordEdit()->setText(QString::fromUtf8(c.keyword));
    pageCountEdit()->setText(QString::fromUtf8(c.pageCount));
    pageCountEdit()->setFocus();  // as after typing; clicking the button takes the focus
    if (c.running) {
        // Only the caption changes. No run is started, and the Stop case expects the click to turn
        // it back to 开始 with no box.
        window->setStartButtonCaption(frontend::ui::StopCaption());
    }
    // The click takes focus from the page-count box, so the box's rewrite runs first. That rewrite
    // turns "0" into an empty box, which then gets the page-count prompt.
    clickStart();
    if (c.message != nullptr) {
        ASSERT_EQ(desktop.messages.size(), 1U);
        EXPECT_EQ(desktop.messages[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(desktop.messages[0].blocking);
        EXPECT_EQ(desktop.messages[0].icon, frontend::MessageIcon::kInformation);
    } else {
        EXPECT_TRUE(desktop.messages.empty());
    }
    EXPECT_EQ(startButton()->text(), QString::fromUtf8(c.captionAfter));
}

// "-5" survives the rewrite (see the focus cases), yet it still gets the same prompt as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartClickTest,
    ::testing::Values(StartClickCase{"EmptyKeyword", "", "10", false, "请输入关键字", "开始"},
                      StartClickCase{"ZeroPageCountEmptiedByTheClick", "Morvesk", "0", false,
                                     "请输入要采集的页数", "开始"},
                      StartClickCase{"NegativePageCountAsksAsZeroDoes", "Morvesk", "-5", false,
                                     "请输入要采集的页数", "开始"},
                      StartClickCase{"Stop", "Morvesk", "10", true, nullptr, "开始"}),
    test_support::CaseName());

// A keyword of blanks is content. Without a search template the run ends before any request,
// which is all this test needs of it.
TEST_F(WindowTest, BlankKeywordStartsARun) {
    keywordEdit()->setText(u"   "_qs);
    clickStart();
    // The caption reads 停止 straight after the click, before the run's end turns it back.
    EXPECT_EQ(startButton()->text(), u"停止"_qs);
    ASSERT_TRUE(waitForMessage(frontend::ui::RunStoppedMessage()));
    EXPECT_TRUE(desktop.messages.back().blocking);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
}

TEST_F(WindowTest, PageCountBoxDropsTypedLettersButKeepsDigitsAndMinus) {
    QLineEdit* box = pageCountEdit();
    box->clear();
    box->setFocus();
    // Each typed key passes a filter that drops letters and the space and keeps digits and '-', so
    // "1a2 b-3" becomes "12-3".
    QTest::keyClicks(box, u"1a2 b-3"_qs);
    // The full-width comma arrives as a key event carrying only text, with no key code, and it is
    // dropped as well.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, u"，"_qs, Qt::NoModifier);
    EXPECT_EQ(box->text(), u"12-3"_qs);
    // Backspace still works through the filter.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), u"12-"_qs);
}

struct LeaveBoxCase {
    const char* name;
    QString text;
    // The box's text after focus leaves it, or empty when the rewrite clears it.
    QString shownAfter;
};

void PrintTo(const LeaveBoxCase& c, std::ostream* os) { *os << c.name; }

class PageCountFocusTest : public WindowTest, public ::testing::WithParamInterface<LeaveBoxCase> {};

// Pasted text is not filtered; leaving the box rewrites it as the number it starts with.
TEST_P(PageCountFocusTest, LeavingTheBoxRewritesPastedText) {
    QLineEdit* box = pageCountEdit();
    box->clear();
    box->setFocus();
    // Pasting bypasses the per-key filter, which is why the unfiltered text is expected first.
    QGuiApplication::clipboard()->setText(GetParam().text);
    QTest::keySequence(box, QKeySequence::Paste);
    EXPECT_EQ(box->text(), GetParam().text);
    // Moving focus to the keyword box is what triggers the rewrite.
    keywordEdit()->setFocus();
    EXPECT_EQ(box->text(), GetParam().shownAfter);
}

// The rewrite keeps the leading number and clamps it to 2147483647. A value of 0, whether read
// from "0" or from text with no digits, is shown as an empty box.
INSTANTIATE_TEST_SUITE_P(Cases, PageCountFocusTest,
                         ::testing::Values(LeaveBoxCase{"DigitsThenLetters", u"12abc"_qs, u"12"_qs},
                                           LeaveBoxCase{"Zero", u"0"_qs, {}},
                                           LeaveBoxCase{"AboveInt32", u"99999999999"_qs,
                                                        u"2147483647"_qs},
                                           LeaveBoxCase{"Negative", u"-5"_qs, u"-5"_qs},
                                           LeaveBoxCase{"Letters", u"abc"_qs, {}}),
                         test_support::CaseName());

TEST_F(WindowTest, RewrittenPageCountPutsTheCaretAtTheStartOfTheFormerSelection) {
    QLineEdit* box = pageCountEdit();
    box->setFocus();
    box->setText(u"12abc"_qs);
    box->setSelection(1, 3);  // "2ab"
    keywordEdit()->setFocus();
    EXPECT_EQ(box->text(), u"12"_qs);
    // The caret lands at 1, where the selection began, even though the selection ran past the new
    // end of the text.
    EXPECT_EQ(box->cursorPosition(), 1);
}

TEST_F(WindowTest, PageCounterFromAWorkerIsShownBeforeTheWorkerGoesOn) {
    auto operations = window->operations();
    auto rows = window->results();
    window->setStartButtonCaption(frontend::ui::StopCaption());
    frontend::RunPresenter presenter(*operations, *rows);
    // The label is read inside the worker's lambda, which checks that pageCounter has already
    // updated the window by the time it returns.
    const QString afterFirst = onWorker([&] {
        presenter.pageCounter(3);
        return pageCounter()->text();  // read on the worker: already shown
    });
    EXPECT_EQ(afterFirst, u"当前页：3"_qs);
    EXPECT_EQ(startButton()->text(), u"停止"_qs);

    const QString afterLast = onWorker([&] {
        presenter.pageCounter(3);  // not above the number shown: the last page
        return startButton()->text();
    });
    // A count not above the one shown ends the run: the caption goes back to 开始 and the counter
    // gets the last-page note.
    EXPECT_EQ(afterLast, u"开始"_qs);
    EXPECT_EQ(pageCounter()->text(), u"当前页：3 已到最后一页"_qs);

    onWorker([&] {
        presenter.runStarted();
        return true;
    });
    // runStarted resets the counter to 0.
    EXPECT_EQ(pageCounter()->text(), u"当前页：0"_qs);
}

// A box shown for a worker leaves the window usable, and the worker waits until it is closed.
TEST_F(WindowTest, WorkerWaitsForItsBoxWhileTheWindowStaysUsable) {
    // Held boxes keep their closing callbacks until closeHeldMessages is called, so the worker
    // stays blocked inside showMessage.
    desktop.holdMessages = true;
    auto operations = window->operations();
    std::future<void> worker = std::async(std::launch::async, [operations] {
        operations->showMessage(System("采集已停止"), frontend::MessageIcon::kInformation);
    });
    ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() == 1; }));
    // A box shown for a worker does not block the window, so the window still takes input.
    EXPECT_FALSE(desktop.messages[0].blocking);
    EXPECT_EQ(desktop.messages[0].icon, frontend::MessageIcon::kInformation);

    QTest::mouseClick(autoScrollBox(), Qt::LeftButton);  // the window still takes clicks
    EXPECT_TRUE(autoScrollBox()->isChecked());
    // Still not returned after 50 ms: the worker is waiting for its box.
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    desktop.closeHeldMessages();
    // Closing the box runs its callback, which releases the worker.
    ASSERT_TRUE(WaitUntil(
        [&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
}

// Workers outlive a closed window: one waiting for a box is released, and every later
// operation answers at once.
TEST_F(WindowTest, WorkersOutliveTheWindowWithoutWaitingForIt) {
    desktop.holdMessages = true;
    auto operations = window->operations();
    std::future<bool> worker = std::async(std::launch::async, [operations] {
        operations->showMessage(System("采集已停止"), frontend::MessageIcon::kInformation);
        operations->showPageCounter(frontend::PageCounter());
        operations->setStartButtonCaption(frontend::ui::StartCaption());
        return true;
    });
    ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() == 1; }));
    // operations was copied into the worker and is used after the reset, so it must stay usable
    // without the window.
    window.reset();
    // With the window gone, the worker is still held by its open box.
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // With holding off, any later box closes at once instead of holding the worker.
    desktop.holdMessages = false;
    desktop.closeHeldMessages();  // the box goes; the reply it holds finds the window gone
    // A true result shows the two calls after the box returned without a window.
    EXPECT_TRUE(worker.get());
    // With no window, the export file choice answers nullopt at once.
    EXPECT_EQ(operations->chooseExportFile(), std::nullopt);
}

TEST_F(WindowTest, AutoScrollKeepsTheLastRowInView) {
    std::vector<run::ResultRow> rows;
    // 300 rows are more than the list shows at the initial size, so the last row starts out of
    // view, as checked below.
    for (int i = 1; i <= 300; ++i) {
        rows.push_back({std::to_string(i), "t", "http://a.example/", "a.example"});
    }
    appendRows(rows);
    QTableView* view = list();
    const auto lastRowVisible = [&] {
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        // visualRect is in viewport coordinates. The last row counts as visible only when its
        // whole cell fits inside the viewport.
        return view->viewport()->rect().contains(view->visualRect(last));
    };
    ASSERT_FALSE(lastRowVisible());

    QTest::mouseClick(autoScrollBox(), Qt::LeftButton);
    EXPECT_TRUE(autoScrollTimer()->isActive());
    EXPECT_EQ(autoScrollTimer()->interval(), 100);
    ASSERT_TRUE(WaitUntil(lastRowVisible, std::chrono::seconds(2)));

    // Rows appended while auto-scroll is on are followed as well.
    appendRows({{"301", "t", "", ""}, {"302", "t", "", ""}});
    EXPECT_TRUE(WaitUntil(lastRowVisible, std::chrono::seconds(2)));

    QTest::mouseClick(autoScrollBox(), Qt::LeftButton);
    EXPECT_FALSE(autoScrollTimer()->isActive());
    // Once auto-scroll is off, a manual scroll to the top must stay put for 300 ms, three of the
    // former ticks.
    view->scrollToTop();
    QTest::qWait(300);
    EXPECT_FALSE(lastRowVisible());
}

TEST_F(WindowTest, AutoScrollTickOnAnEmptyListDoesNothing) {
    QTest::mouseClick(autoScrollBox(), Qt::LeftButton);
    // A tick with no rows has no last row to scroll to. The timer keeps running and the list stays
    // empty.
    QTest::qWait(250);
    EXPECT_TRUE(autoScrollTimer()->isActive());
    EXPECT_EQ(list()->model()->rowCount(), 0);
}

TEST_F(WindowTest, RightClickPopsTheMenuUpBesideThePointer) {
    appendRows({{"1", "t", "", ""}});
    QWidget* viewport = list()->viewport();
    const QPoint at(30, 10);
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return menu()->isVisible(); }, std::chrono::seconds(2)));
    // The menu opens 3 pixels right of and below the pointer, in global coordinates.
    EXPECT_EQ(menu()->pos(), viewport->mapToGlobal(at) + QPoint(3, 3));
    QStringList items;
    // Exports from a database need one; this window has none.
    const QStringList needDatabase{u"从数据库导出域名…"_qs, u"从数据库导出完整信息…"_qs};
    for (const QAction* action : menu()->actions()) {
        items << (action->isSeparator() ? u"-"_qs : action->text());
        // Every item except the two database exports is enabled, and none is checked.
        EXPECT_EQ(action->isEnabled(), !needDatabase.contains(action->text()))
            << action->text().toStdString();
        EXPECT_FALSE(action->isChecked());
    }
    EXPECT_EQ(items, (QStringList{u"导出域名"_qs, u"导出完整信息"_qs, u"-"_qs, u"全部删除"_qs,
                                  u"-"_qs, u"打开数据库…"_qs, u"新建数据库…"_qs, needDatabase[0],
                                  needDatabase[1], u"-"_qs, u"设置…"_qs}));
    // The menu is hidden so that it does not stay open after the test.
    menu()->hide();
}

struct DeleteAllCase {
    const char* name;
    int rows;
    bool yes;  // the answer to the question
    // Whether the question must be asked.
    bool asked;
    int rowsAfter;
};

void PrintTo(const DeleteAllCase& c, std::ostream* os) { *os << c.name; }

class DeleteAllTest : public WindowTest, public ::testing::WithParamInterface<DeleteAllCase> {};

// Rows cannot be had back: "全部删除" asks first, unless there is nothing to lose.
TEST_P(DeleteAllTest, AsksBeforeEmptyingTheList) {
    const DeleteAllCase& c = GetParam();
    std::vector<run::ResultRow> rows;
    for (int i = 1; i <= c.rows; ++i) {
        rows.push_back({std::to_string(i), "t", "", ""});
    }
    appendRows(rows);
    // The row count label shows the appended rows before the delete.
    EXPECT_EQ(control<QLabel>(app::texts::names::kRowCountLabel)->text(),
              u"共 %1 条"_qs.arg(c.rows));
    desktop.yesAnswer = c.yes;
    menuItem(app::texts::kDeleteAll)->trigger();
    EXPECT_EQ(desktop.questions,
              c.asked ? std::vector<QString>{u"确定删除全部结果？"_qs} : std::vector<QString>{});
    EXPECT_EQ(list()->model()->rowCount(), c.rowsAfter);
    EXPECT_EQ(window->results()->rowCount(), c.rowsAfter);
    EXPECT_EQ(control<QLabel>(app::texts::names::kRowCountLabel)->text(),
              u"共 %1 条"_qs.arg(c.rowsAfter));
    // appendRow returns the new row's index. So appending after the delete gives the number of
    // rows left: 0 after Yes and 2 after No.
    EXPECT_EQ(window->results()->appendRow("x"), c.rowsAfter);
}

// With an empty list no question is asked, so the No answer is never used.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteAllTest,
                         ::testing::Values(DeleteAllCase{"Yes", 2, true, true, 0},
                                           DeleteAllCase{"No", 2, false, true, 2},
                                           DeleteAllCase{"EmptyList", 0, false, false, 0}),
                         test_support::CaseName());

// A cell too narrow for its text shows the whole text as a tip; one that shows it whole, none.
TEST_F(WindowTest, ACutCellShowsItsWholeTextAsATip) {
    // Twelve repeats of an eight-character phrase, 96 characters, much wider than the title
    // column.
    const QString longTitle = u"一个很长的标题，"_qs.repeated(12);
    // Rows hold system-encoded text, so the UTF-8 title is converted before appending. The tip
    // must show it decoded back in full.
    appendRows({{"1", text::Utf8ToSystem(longTitle.toStdString()), "", "a.cn"}});
    QTableView* view = list();
    const auto tipAt = [&](int column) {
        QToolTip::hideText();  // goes after a short delay
        EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }, std::chrono::seconds(2)));
        const QPoint at = view->visualRect(view->model()->index(0, column)).center();
        // A ToolTip help event at the cell's centre, the kind the view gets when the pointer rests
        // there.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(1), longTitle);
    // The domain "a.cn" fits its column, so it gets no tip.
    EXPECT_EQ(tipAt(3), QString());
    QToolTip::hideText();
}

// Ctrl+C puts the selected rows on the clipboard, in the list's order whatever the order of
// selecting: cells TAB-separated, one line a row.
TEST_F(WindowTest, CtrlCCopiesTheSelectedRows) {
    appendRows({{"1", "a", "http://a.cn/", "a.cn"},
                {"2", "b", "http://b.cn/", "b.cn"},
                {"3", "c", "http://c.cn/x", "c.cn"}});
    QTableView* view = list();
    view->setFocus();
    // Row 2 is selected before row 0, yet the copy lists row 0 first.
    view->selectRow(2);
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(view, QKeySequence::Copy);
    // Rows are joined by "\n", with no newline after the last one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"1\ta\thttp://a.cn/\ta.cn\n3\tc\thttp://c.cn/x\tc.cn"_qs);
}

struct OpenCase {
    const char* name;
    const char* address;
    QString opened;  // empty: nothing reaches the opener
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class DoubleClickTest : public WindowTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DoubleClickTest, OpensOnlyWebAddresses) {
    // The address is stored in the system encoding, as run rows hold it.
    appendRows({{"1", "t", System(GetParam().address), "d"}});
    QTableView* view = list();
    const QPoint cell = view->visualRect(view->model()->index(0, 1)).center();
    // The double click lands on the title cell in column 1, not on the address column, and still
    // opens the row's address.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    if (GetParam().opened.isEmpty()) {
        EXPECT_TRUE(desktop.openedAddresses.empty());
    } else {
        ASSERT_EQ(desktop.openedAddresses.size(), 1U);
        EXPECT_EQ(desktop.openedAddresses[0].toString(), GetParam().opened);
    }
    EXPECT_TRUE(desktop.messages.empty());  // nothing is said either way
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTest,
    ::testing::Values(OpenCase{"Http", "http://www.example.com/a", u"http://www.example.com/a"_qs},
                      OpenCase{"Https", "https://example.com/", u"https://example.com/"_qs},
                      OpenCase{"Empty", "", {}}, OpenCase{"File", "file:///etc/passwd", {}},
                      OpenCase{"JavaScript", "javascript:alert(1)", {}},
                      OpenCase{"OptionLike", "-http://example.com", {}}),
    test_support::CaseName());

// With no browser to open it, the address is named in an error box instead of nothing at all.
TEST_F(WindowTest, DoubleClickWithoutABrowserSaysSo) {
    appendRows({{"1", "t", "http://www.example.com/a", "d"}});
    desktop.browserFound = false;
    // onListDoubleClick is called directly with a row selected. The address still reaches the
    // opener once, and the opener's false return brings the box.
    list()->selectRow(0);
    window->onListDoubleClick();
    ASSERT_EQ(desktop.openedAddresses.size(), 1U);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text, u"无法打开浏览器：\nhttp://www.example.com/a"_qs);
    EXPECT_EQ(desktop.messages[0].icon, frontend::MessageIcon::kError);
    EXPECT_TRUE(desktop.messages[0].blocking);
}

TEST_F(WindowTest, DoubleClickWithoutASelectedRowDoesNothing) {
    appendRows({{"1", "t", "http://example.com/", "d"}});
    list()->clearSelection();
    // With no row selected there is no address to take.
    window->onListDoubleClick();
    EXPECT_TRUE(desktop.openedAddresses.empty());
}

}  // namespace
}  // namespace tavrinel::test_support
