// The window driving real runs and exports against the simulated search engine on loopback.
#include <sqlite3.h>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/keyword_list_panel.h"
#include "app/window_language.h"
#include "app/window_settings.h"
#include "frontend/results_exporter.h"
#include "run/configuration.h"
#include "sim/recorded_request.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "store/database_export.h"
#include "store/open_store.h"
#include "store/results_database.h"
#include "support/case_name.h"
#include "support/pg_test_server.h"
#include "support/served_rows.h"
#include "support/test_proxy.h"
#include "test_paths.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

using tavrinel::test_support::ServedRows;

class WindowRunTest : public WindowTest {
  protected:
    // latency slows every answer, so that a test can act while a run is under way.
    explicit WindowRunTest(std::chrono::milliseconds latency = {}) {
        simulator.emplace(sim::SimulatorOptions{.latency = latency});
    }

    void SetUp() override {
        simulator->start();
        openWindow(run::SettingsFromUtf8(simulator->searchUrlTemplate(), simulator->siteRoot(),
                                         serp::Profile::kClassic));
    }

    void TearDown() override {
        // Every test waits for its runs to end; the window goes first, then the engine.
        window.reset();
        simulator.reset();
    }

    // Types keyword and page count as a user would, then clicks the start button. A user waits
    // for the boxes to take typing again after a run's end, and so does this.
    void startRun(const QString& keyword, const QString& pageCount) {
        ASSERT_TRUE(WaitUntil([&] { return !keywordEdit()->isReadOnly(); }));
        keywordEdit()->clear();
        keywordEdit()->setFocus();
        QTest::keyClicks(keywordEdit(), keyword);
        pageCountEdit()->clear();
        pageCountEdit()->setFocus();
        QTest::keyClicks(pageCountEdit(), pageCount);
        clickStart();
    }

    // Every end is said in one box whose last line is "采集已停止".
    bool waitForRunEnd() {
        const bool ended = WaitUntil([&] {
            return std::any_of(desktop.messages.begin(), desktop.messages.end(),
                               [](const FakeDesktop::Message& message) {
                                   return message.text.endsWith(u"\r\n采集已停止"_qs) ||
                                          message.text == u"采集已停止"_qs;
                               });
        });
        // Rows written just before the end reach the view with the next catch-up.
        QTest::qWait(20);
        return ended;
    }

    int shownRows() const { return list()->model()->rowCount(); }

    std::optional<sim::SearchSimulator> simulator;
};

class SlowWindowRunTest : public WindowRunTest {
  protected:
    SlowWindowRunTest() : WindowRunTest(std::chrono::milliseconds(15)) {}
};

TEST_F(WindowRunTest, StartGivesTheSimulatorsRowsUntilTheLastPage) {
    QAbstractItemModelTester tester(list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string keyword = sim::ResultsKeyword(25);  // three pages, the last one short
    startRun(QString::fromStdString(keyword), u"10"_qs);
    EXPECT_EQ(startButton()->text(), u"停止"_qs);
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_EQ(rowsShown(), ServedRows(simulator->catalog(), keyword, 25));
    EXPECT_EQ(window->windowTitle(),
              u"Tavrinel V1.5.1  "_qs +
                  QString::fromStdString(simulator->catalog().resultCountText(keyword)));
    EXPECT_EQ(pageCounter()->text(), u"当前页：2 已到最后一页"_qs);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text, u"采集已停止"_qs);
    EXPECT_TRUE(desktop.messages[0].blocking);
}

// Today's profile against today's pages: an early end adds the cause as a fourth line.
class CurrentWindowRunTest : public WindowRunTest {
  protected:
    void SetUp() override {
        simulator.emplace(sim::SimulatorOptions{.layout = sim::PageLayout::kCurrent});
        simulator->start();
        run::CollectionSettings settings = run::SettingsFromUtf8(
            simulator->searchUrlTemplate(), simulator->siteRoot(), serp::Profile::kClassic);
        settings.profile = serp::Profile::kCurrent;
        openWindow(settings);
    }
};

// One box for the end, blocking the window: the early end's lines, its cause, and the words
// every run ends with.
TEST_F(CurrentWindowRunTest, VerificationAddsItsCauseAsAFourthLine) {
    startRun(QString::fromStdString(std::string(sim::kCaptchaRedirectKeyword)), u"10"_qs);
    ASSERT_TRUE(waitForRunEnd());
    QTest::qWait(50);
    EXPECT_EQ(shownRows(), 0);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n原因：百度安全验证\r\n"
              u"采集已停止"_qs);
    EXPECT_TRUE(desktop.messages[0].blocking);
}

TEST_F(CurrentWindowRunTest, TodaysPagesGiveRowsUntilTheLastPage) {
    startRun(QString::fromStdString(sim::ResultsKeyword(12)), u"10"_qs);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(shownRows(), 12);
    EXPECT_EQ(pageCounter()->text(), u"当前页：1 已到最后一页"_qs);
    ASSERT_EQ(desktop.messages.size(), 1U);
}

TEST_F(WindowRunTest, ClassicKeepsTheThreeLineMessage) {
    startRun(QString::fromStdString(std::string(sim::kVerificationKeyword)), u"10"_qs);
    ASSERT_TRUE(waitForRunEnd());
    QTest::qWait(50);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n采集已停止"_qs);
    EXPECT_TRUE(desktop.messages[0].blocking);
}

// While the end's box is open the run is not over: no start, by click or by Enter, and the
// boxes still show what ran. Closing the box ends it.
TEST_F(WindowRunTest, NothingStartsWhileTheEndIsBeingSaid) {
    desktop.holdMessages = true;
    startRun(QString::fromStdString(sim::ResultsKeyword(12)), u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() == 1; }));
    EXPECT_TRUE(desktop.messages[0].blocking);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    const std::size_t requests = simulator->requestCount();
    clickStart();
    QTest::keyClick(keywordEdit(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_EQ(simulator->requestCount(), requests);
    EXPECT_TRUE(keywordEdit()->isReadOnly());

    desktop.holdMessages = false;
    desktop.closeHeldMessages();
    ASSERT_TRUE(WaitUntil([&] { return !keywordEdit()->isReadOnly(); }));
    clickStart();
    EXPECT_EQ(startButton()->text(), u"停止"_qs);
    ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() == 2; }));
}

// The keyword goes from the box through the system's text to the search address unchanged.
TEST_F(WindowRunTest, AChineseKeywordReachesTheEngineIntact) {
    keywordEdit()->setText(u"中文 测试"_qs);
    pageCountEdit()->setText(u"1"_qs);
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    const std::vector<sim::RecordedRequest> requests = simulator->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(sim::QueryParameter(requests.front().target, "wd"), "中文 测试");
    EXPECT_EQ(shownRows(), 10);
}

// A negative count would run no page at all: the box asks for a count as it does for 0.
TEST_F(WindowRunTest, NegativePageCountAsksForACountAndFetchesNothing) {
    startRun(u"Morvesk"_qs, u"-5"_qs);
    ASSERT_TRUE(waitForMessage(frontend::ui::EnterPageCountMessage()));
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(simulator->requestCount(), 0U);
}

struct EnterCase {
    const char* name;
    const char* startIn;  // the box Enter starts the run in
    const char* stopIn;   // and the one it stops it in
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterTest : public SlowWindowRunTest, public ::testing::WithParamInterface<EnterCase> {};

// Enter in either box does what the button does at that moment: it starts, it stops, and while
// the stopped run finishes its page it starts nothing.
TEST_P(EnterTest, EnterActsAsTheButton) {
    auto* startBox = control<QLineEdit>(GetParam().startIn);
    auto* stopBox = control<QLineEdit>(GetParam().stopIn);
    startBox->setFocus();
    QTest::keyClick(startBox, Qt::Key_Return);
    EXPECT_EQ(startButton()->text(), u"停止"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));

    stopBox->setFocus();
    QTest::keyClick(stopBox, Qt::Key_Enter);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    QTest::keyClick(stopBox, Qt::Key_Return);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    ASSERT_TRUE(waitForRunEnd());
    QTest::qWait(100);
    EXPECT_EQ(desktop.messages.size(), 1U);  // one run, one end
    EXPECT_LT(shownRows(), 95);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, EnterTest,
    ::testing::Values(EnterCase{"KeywordThenPageCount", app::texts::names::kKeywordEdit,
                                app::texts::names::kPageCountEdit},
                      EnterCase{"PageCountThenKeyword", app::texts::names::kPageCountEdit,
                                app::texts::names::kKeywordEdit}),
    test_support::CaseName());

// The boxes take no edits while a run goes, so the finished window shows what was run; they
// take them again once it has ended.
TEST_F(SlowWindowRunTest, TheBoxesAreReadOnlyWhileARunGoes) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 1; }));
    for (QLineEdit* box : {keywordEdit(), pageCountEdit()}) {
        EXPECT_TRUE(box->isReadOnly());
        box->setFocus();
        QTest::keyClicks(box, u"7"_qs);
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
    }
    EXPECT_EQ(keywordEdit()->text(), u"Morvesk"_qs);
    EXPECT_EQ(pageCountEdit()->text(), u"10"_qs);
    clickStart();  // stop
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_TRUE(WaitUntil([&] { return !keywordEdit()->isReadOnly(); }));
    EXPECT_FALSE(pageCountEdit()->isReadOnly());
    QTest::keyClick(pageCountEdit(), Qt::Key_End);
    QTest::keyClicks(pageCountEdit(), u"7"_qs);
    EXPECT_EQ(pageCountEdit()->text(), u"107"_qs);
}

// A stop lets the page under way finish: whole pages only, fewer than requested.
TEST_F(SlowWindowRunTest, StopEndsTheRunAfterThePageUnderWay) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    clickStart();
    EXPECT_EQ(startButton()->text(), u"开始"_qs);  // at once
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_GT(shownRows(), 0);
    EXPECT_LT(shownRows(), 95);
    EXPECT_EQ(shownRows() % 10, 0);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
}

// A start click while the stopped run is still finishing its page would start a second run
// that the first no longer stops for; it is refused until the first has left its page loop.
// A window closed during a run stops it after the page under way, as the stop button would:
// nobody would see its rows.
TEST_F(SlowWindowRunTest, ClosingTheWindowStopsItsRun) {
    startRun(u"Morvesk"_qs, u"50"_qs);
    ASSERT_TRUE(WaitUntil([&] { return simulator->requestCount() >= 3; }));
    const std::shared_ptr<const frontend::RunActivity> activity = window->runActivity();
    window.reset();
    const std::size_t atClose = simulator->requestCount();
    ASSERT_TRUE(WaitUntil([&] { return !activity->inPageLoop(); }));
    // At most the rest of the page under way, its links and the next page.
    EXPECT_LE(simulator->requestCount(), atClose + 12);
    // The run's thread says its last words to a window that has gone, then ends; the test
    // process must not end under it.
    QTest::qWait(300);
}

TEST_F(SlowWindowRunTest, StartWhileTheStoppedRunFinishesIsRefused) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 1; }));
    clickStart();  // stop
    clickStart();  // start again at once
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    ASSERT_TRUE(waitForRunEnd());
    QTest::qWait(200);
    EXPECT_EQ(desktop.messages.size(), 1U);  // one run, one closing message
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
}

// How many result-page requests asked for a page asked before.
int ResultPagesAskedAgain(const sim::SearchSimulator& simulator) {
    std::map<std::string, int> asked;
    int repeats = 0;
    for (const sim::RecordedRequest& request : simulator.requests()) {
        if (sim::TargetPath(request.target) == "/s" && asked[request.target]++ > 0) {
            ++repeats;
        }
    }
    return repeats;
}

// With a results database (db in the settings file) every page is kept: a stopped keyword goes
// on where it stopped, a finished one is not asked again.
class RecordingWindowRunTest : public SlowWindowRunTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        database_ = std::make_shared<app::WindowDatabase>(
            store::ResultsDatabase::openForWriting(databaseFile()));
        simulator->start();
        openWindow(run::SettingsFromUtf8(simulator->searchUrlTemplate(), simulator->siteRoot(),
                                         serp::Profile::kClassic),
                   database_);
    }
    void TearDown() override {
        SlowWindowRunTest::TearDown();
        database_.reset();
    }

    std::filesystem::path databaseFile() const {
        return std::filesystem::path(folder_.path().toStdString()) / "window.db";
    }

    // Every stored row as the window shows one: its Id counts the rows stored before it.
    std::vector<run::ResultRow> storedRows() {
        std::vector<run::ResultRow> rows;
        store::ResultsDatabase::openForReading(databaseFile())
            .forEachRow(std::nullopt, [&rows](const store::StoredRowView& row) {
                rows.push_back({std::to_string(rows.size() + 1), std::string(row.title),
                                std::string(row.landingUrl), std::string(row.domain)});
            });
        return rows;
    }

    QTemporaryDir folder_;
    std::shared_ptr<app::WindowDatabase> database_;
};

TEST_F(RecordingWindowRunTest, AStoppedKeywordGoesOnFromThePageAfterTheLastOneKept) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    clickStart();  // stop
    ASSERT_TRUE(waitForRunEnd());
    const int firstRun = shownRows();
    ASSERT_LT(firstRun, 95);
    EXPECT_EQ(storedRows(), rowsShown());

    desktop.messages.clear();
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(waitForRunEnd()) << (desktop.messages.empty()
                                         ? std::string("no message")
                                         : desktop.messages.front().text.toStdString());
    const std::vector<run::ResultRow> served = ServedRows(simulator->catalog(), "Morvesk", 95);
    EXPECT_EQ(rowsShown(), served);
    EXPECT_EQ(storedRows(), served);
    // Only the page fetched as the stop came was asked for twice.
    EXPECT_LE(ResultPagesAskedAgain(*simulator), 1);
    EXPECT_EQ(store::ResultsDatabase::openForReading(databaseFile()).keywords().front().state,
              store::KeywordState::kDone);
}

// A database that cannot be written in the middle of a run (another process holds its write
// lock past the wait) ends the run with one box: the database's message, then "采集已停止".
TEST_F(RecordingWindowRunTest, AStoreFailureIsSaidInTheRunsOneEndBox) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10'000);  // a page being committed just now ends first
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const bool ended = waitForRunEnd();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(ended);
    QTest::qWait(100);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_TRUE(desktop.messages[0].text.startsWith(
        QString::fromUtf8(app::texts::kDatabaseWriteFailed) + u'\n'))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(desktop.messages[0].text.endsWith(u"\r\n采集已停止"_qs));
    EXPECT_EQ(desktop.messages[0].icon, frontend::MessageIcon::kError);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
}

TEST_F(RecordingWindowRunTest, AFinishedKeywordIsNotAskedAgain) {
    const std::string keyword = sim::ResultsKeyword(12);
    startRun(QString::fromStdString(keyword), u"10"_qs);
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(shownRows(), 12);
    simulator->clearRequests();

    startRun(QString::fromStdString(keyword), u"10"_qs);
    ASSERT_TRUE(waitForMessage(text::Utf8ToSystem(
        std::string(app::texts::kKeywordAlreadyHarvested) + "\n" + databaseFile().string())));
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_EQ(simulator->requestCount(), 0U);
    EXPECT_EQ(shownRows(), 12);
    EXPECT_EQ(storedRows().size(), 12U);
}

// A kept keyword whose pages reach the page count is done for it, and one kept without a page
// to go on from says so: neither is asked, neither is left running.
TEST_F(RecordingWindowRunTest, AKeptKeywordThatCannotGoOnIsNotAsked) {
    const auto pageAt = [&](const std::string& keyword, int offset) {
        return simulator->siteRoot() + simulator->catalog().pagerLink(keyword, offset);
    };
    struct Case {
        std::string keyword;
        int pagesKept;
        std::string nextUrl;
        const char* failedWith;  // the keyword's last cause, marked failed; "" left running
        QString pageCount;
        std::string message;
        store::KeywordState state;
    } cases[] = {
        {"Tandor", 2, pageAt("Tandor", 20), "", u"2"_qs,
         std::string(app::texts::kKeywordAlreadyHarvested) + "\n" + databaseFile().string(),
         store::KeywordState::kDone},
        {"Velkin", 1, "", "foreign-next-page", u"10"_qs,
         std::string(app::texts::kKeywordCannotResume) +
             "\n1 page kept and no next page to go on from (it ended: foreign-next-page)",
         store::KeywordState::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        {
            const std::lock_guard lock(database_->inUse);
            store::ResultsStore& database = *database_->store;
            const std::int64_t id =
                database.addKeywords(std::vector<text::Text>{text::Utf8ToSystem(c.keyword)})
                    .front();
            const std::vector<run::ResultRow> rows{{"1", "t", "http://a.cn/", "a.cn"}};
            for (int page = 1; page <= c.pagesKept; ++page) {
                database.commitPage(id, page, rows,
                                    page == c.pagesKept ? c.nextUrl : pageAt(c.keyword, page * 10),
                                    page);
            }
            if (*c.failedWith != '\0') {
                database.setKeywordState(id, store::KeywordState::kFailed, c.failedWith);
            }
        }
        simulator->clearRequests();
        desktop.messages.clear();
        startRun(QString::fromStdString(c.keyword), c.pageCount);
        ASSERT_TRUE(waitForMessage(text::Utf8ToSystem(c.message)));
        EXPECT_EQ(startButton()->text(), u"开始"_qs);
        EXPECT_EQ(simulator->requestCount(), 0U);
        EXPECT_EQ(shownRows(), 0);
        for (const store::StoredKeyword& stored :
             store::ResultsDatabase::openForReading(databaseFile()).keywords()) {
            if (stored.text == text::Utf8ToSystem(c.keyword)) {
                EXPECT_EQ(stored.state, c.state);
                EXPECT_EQ(stored.pagesDone, c.pagesKept);
            }
        }
    }
}

TEST_F(SlowWindowRunTest, DeleteAllDuringARunRestartsIdsAtOne) {
    startRun(u"Morvesk"_qs, u"2"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    menuItem(app::texts::kDeleteAll)->trigger();
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_GT(shownRows(), 0);
    for (int row = 0; row < shownRows(); ++row) {
        EXPECT_EQ(cellShown(row, 0), QString::number(row + 1));
    }
}

// A run and two exports at once, each on its own thread, reading and writing the same list.
TEST_F(SlowWindowRunTest, ARunAndTwoExportsAtOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    startRun(u"Morvesk"_qs, u"2"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 5; }));
    desktop.setNextFileName(folder.filePath(u"domains.txt"_qs));
    desktop.setNextFileName(folder.filePath(u"full.txt"_qs));
    menuItem(app::texts::kExportDomains)->trigger();
    menuItem(app::texts::kExportFullInfo)->trigger();
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() == 3; }));
    for (const FakeDesktop::Message& message : desktop.messages) {
        EXPECT_EQ(message.icon, frontend::MessageIcon::kInformation);
    }
    for (const QString& name : {u"domains.txt"_qs, u"full.txt"_qs}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(file.readAll().endsWith("\r\n")) << name.toStdString();
    }
}

// The keyword list: typed, pasted, run one keyword after another to one box at the end.
void AddToList(app::MainWindow& window, const QStringList& keywords) {
    auto* add = window.findChild<QLineEdit*>(QString::fromUtf8(app::texts::names::kListAddEdit));
    ASSERT_NE(add, nullptr);
    // The first typed, the rest pasted as lines.
    add->setFocus();
    QTest::keyClicks(add, keywords.front());
    QTest::keyClick(add, Qt::Key_Return);
    if (keywords.size() > 1) {
        QApplication::clipboard()->setText(keywords.mid(1).join(u'\n'));
        QTest::keySequence(add, QKeySequence::Paste);
        QTest::keyClick(add, Qt::Key_Return);  // a single line pasted waits for Enter
    }
}

QStringList ListStates(const app::MainWindow& window) {
    QStringList shown;
    const app::KeywordListModel& model = window.keywordList().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        shown.append(app::ListStateText(model.entry(row).state));
    }
    return shown;
}

class ListWindowRunTest : public WindowRunTest {};

TEST_F(ListWindowRunTest, AListOfThreeKeywordsRunsToTheEndWithTheirStates) {
    QTest::mouseClick(
        window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch)),
        Qt::LeftButton);
    ASSERT_TRUE(window->keywordList().isVisible());
    const QString twelve = QString::fromStdString(sim::ResultsKeyword(12));
    const QString five = QString::fromStdString(sim::ResultsKeyword(5));
    AddToList(*window, {twelve, QString::fromStdString(std::string(sim::kVerificationKeyword)),
                        five, twelve});
    const app::KeywordListModel& model = window->keywordList().model();
    ASSERT_EQ(model.rowCount(), 3);  // the keyword given twice is kept once
    EXPECT_EQ(ListStates(*window), (QStringList{u"待采集"_qs, u"待采集"_qs, u"待采集"_qs}));

    keywordEdit()->clear();  // the list runs without the keyword box
    clickStart();
    EXPECT_EQ(startButton()->text(), u"停止"_qs);
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 2，受阻 0，已停止 0，失败 1，待采集 0\r\n采集已停止"_qs);
    EXPECT_TRUE(desktop.messages[0].blocking);
    // The classic reading ends a verification page as a page without pager link.
    EXPECT_EQ(ListStates(*window), (QStringList{u"已完成"_qs, u"失败"_qs, u"已完成"_qs}));
    EXPECT_EQ(model.entry(0).rows, 12);
    EXPECT_EQ(model.entry(0).pages, 2);
    EXPECT_EQ(model.entry(1).rows, 0);
    EXPECT_TRUE(model.entry(1).note.contains(u"IP被限制"_qs)) << model.entry(1).note.toStdString();
    EXPECT_EQ(model.entry(2).rows, 5);
    EXPECT_EQ(shownRows(), 17);
    // The status line: no database, and the pages of the whole list.
    EXPECT_EQ(
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kDatabaseLabel))->text(),
        u"数据库：未使用"_qs);
    const QString progress =
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kProgressLabel))->text();
    EXPECT_TRUE(progress.startsWith(u"本次：3 页，用时 00:00:"_qs)) << progress.toStdString();
    // Every request to the engine counted: result pages and redirect links.
    EXPECT_TRUE(progress.endsWith(QStringLiteral("，请求 %1 次").arg(simulator->requestCount())))
        << progress.toStdString();
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_FALSE(keywordEdit()->isReadOnly());

    // Start again: only what is not done is asked.
    desktop.messages.clear();
    simulator->clearRequests();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 0，受阻 0，已停止 0，失败 1，待采集 0\r\n采集已停止"_qs);
    for (const sim::RecordedRequest& request : simulator->requests()) {
        EXPECT_EQ(request.target.find(twelve.toStdString()), std::string::npos) << request.target;
    }
}

class RecordingListRunTest : public RecordingWindowRunTest {};

// A list stopped in its first keyword: that keyword is stopped, the next one still pending;
// Start goes on from the database where the first stopped, then runs the second.
TEST_F(RecordingListRunTest, AStoppedListGoesOnFromTheDatabase) {
    window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch))->click();
    const QString twelve = QString::fromStdString(sim::ResultsKeyword(12));
    AddToList(*window, {u"Morvesk"_qs, twelve});
    clickStart();
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    clickStart();  // stop
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 0，受阻 0，已停止 1，失败 0，待采集 1\r\n采集已停止"_qs);
    EXPECT_EQ(ListStates(*window), (QStringList{u"已停止"_qs, u"待采集"_qs}));
    EXPECT_EQ(storedRows(), rowsShown());

    desktop.messages.clear();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 2，受阻 0，已停止 0，失败 0，待采集 0\r\n采集已停止"_qs);
    EXPECT_EQ(ListStates(*window), (QStringList{u"已完成"_qs, u"已完成"_qs}));
    EXPECT_EQ(
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kDatabaseLabel))->text(),
        u"数据库："_qs + QString::fromStdString(databaseFile().string()));
    std::vector<run::ResultRow> served = ServedRows(simulator->catalog(), "Morvesk", 95);
    std::vector<run::ResultRow> second = ServedRows(simulator->catalog(), twelve.toStdString(), 12);
    for (run::ResultRow& row : second) {
        row.id = std::to_string(served.size() + 1);
        served.push_back(row);
    }
    EXPECT_EQ(rowsShown(), served);
    EXPECT_EQ(storedRows(), served);
}

// A window opened on a database lists the keywords it keeps with their states; a stopped one
// goes on from its next page.
TEST_F(RecordingListRunTest, ANewWindowListsTheKeptKeywordsAndResumesThem) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    clickStart();  // stop
    ASSERT_TRUE(waitForRunEnd());
    const int firstRun = shownRows();
    window.reset();
    desktop.messages.clear();

    openWindow(run::SettingsFromUtf8(simulator->searchUrlTemplate(), simulator->siteRoot(),
                                     serp::Profile::kClassic),
               database_);
    const app::KeywordListModel& model = window->keywordList().model();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.entry(0).keyword, u"Morvesk"_qs);
    EXPECT_EQ(ListStates(*window), QStringList{u"已停止"_qs});
    EXPECT_EQ(model.entry(0).rows, firstRun);
    EXPECT_FALSE(window->keywordList().isVisible());  // the keyword box stays what Start runs

    window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch))->click();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(ListStates(*window), QStringList{u"已完成"_qs});
    EXPECT_EQ(storedRows(), ServedRows(simulator->catalog(), "Morvesk", 95));
    EXPECT_EQ(shownRows(), 95 - firstRun);
    // The list counts the keyword's rows, those kept before and those of this run.
    EXPECT_EQ(model.entry(0).rows, 95);
}

// The database is chosen in the window: a new one takes the next runs and knows nothing of the
// keywords before; the first, opened again, shows its own; its rows export as the list's do, and
// never over a database. A file that is not a database is said, and the one in use stays.
TEST_F(RecordingWindowRunTest, DatabasesOpenedFromTheMenuTakeTheRunsAndExport) {
    const QString twelve = QString::fromStdString(sim::ResultsKeyword(12));
    const QString first = QString::fromStdString(databaseFile().string());
    const QString second = folder_.filePath(u"second.db"_qs);
    const auto databaseShown = [&] {
        return window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kDatabaseLabel))
            ->text();
    };
    startRun(twelve, u"10"_qs);
    // A run keeps the database it started with.
    EXPECT_FALSE(menuItem(app::texts::kOpenDatabase)->isEnabled());
    EXPECT_FALSE(menuItem(app::texts::kNewDatabase)->isEnabled());
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(shownRows(), 12);

    desktop.setNextFileName(second);
    menuItem(app::texts::kNewDatabase)->trigger();
    ASSERT_FALSE(desktop.saveRequests.back().confirmOverwrite);
    EXPECT_EQ(databaseShown(), u"数据库："_qs + second);
    database_.reset();  // the window no longer holds the first, nor does the test
    simulator->clearRequests();
    desktop.messages.clear();
    startRun(twelve, u"10"_qs);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_GT(simulator->requestCount(), 0U);
    EXPECT_EQ(store::ResultsDatabase::openForReading(second.toStdString()).rowCount(), 12);

    const QString notADatabase = folder_.filePath(u"notes.txt"_qs);
    {
        QFile notes(notADatabase);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("just some notes\n");
    }
    desktop.setNextOpenFileName(notADatabase);
    menuItem(app::texts::kOpenDatabase)->trigger();
    ASSERT_TRUE(desktop.messages.back().text.startsWith(
        QString::fromUtf8(app::texts::kDatabaseOpenFailed) + u'\n'));
    EXPECT_EQ(databaseShown(), u"数据库："_qs + second);

    desktop.setNextOpenFileName(first);
    menuItem(app::texts::kOpenDatabase)->trigger();
    EXPECT_EQ(databaseShown(), u"数据库："_qs + first);
    EXPECT_EQ(ListStates(*window), QStringList{u"已完成"_qs});

    const QString exported = folder_.filePath(u"domains.txt"_qs);
    desktop.setNextFileName(exported);
    menuItem(app::texts::kExportDatabaseDomains)->trigger();
    // Named after the database, as the list's exports are after the keyword.
    EXPECT_TRUE(desktop.saveRequests.back().fileName.startsWith(u"window_"_qs));
    // The lines the command line's export of the database writes.
    const std::filesystem::path expected = databaseFile().parent_path() / "expected.txt";
    const std::size_t lines =
        store::ExportFromDatabases(std::vector{databaseFile()}, exports::ExportMode::kDomains,
                                   expected, exports::ExportEncoding::kSystem);
    ASSERT_TRUE(waitForMessage(frontend::ui::ExportSucceededPrefix() + std::to_string(lines) +
                               frontend::ui::ExportSucceededSuffix()))
        << desktop.messages.back().text.toStdString();
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytesOf(exported), bytesOf(QString::fromStdString(expected.string())));

    const QByteArray secondBytes = bytesOf(second);
    desktop.setNextFileName(second);
    menuItem(app::texts::kExportDatabaseRows)->trigger();
    ASSERT_TRUE(waitForMessage(
        frontend::ui::ExportFailedMessage() + "\r\n" +
        text::Utf8ToSystem(second.toStdString() + ": " + frontend::kExportOverDatabaseReason)));
    EXPECT_EQ(bytesOf(second), secondBytes);
}

// The list's menu for a keyword: a finished one goes on past its pages once the page count is
// raised, asking only the pages after those kept; harvested again (after a question) it
// starts from nothing, its rows gone from the database.
// A proxies list in the settings: the list's keywords run at once, one per identity, each
// through its own address, every page kept once in the database; the status line shows the
// identities.
TEST_F(RecordingListRunTest, AProxiesListRunsTheKeywordsAtOnceOnePerIdentity) {
    settings::SettingsInForce inForce;
    inForce.run = window->runSettings();
    inForce.proxies = {"source:127.0.0.2", "source:127.0.0.3"};
    const app::WindowSettings windowSettings(inForce, *window);
    ASSERT_NE(window->identities(), nullptr);

    QTest::mouseClick(
        window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch)),
        Qt::LeftButton);
    const std::vector<int> counts{12, 25, 7};
    QStringList keywords;
    for (const int count : counts) {
        keywords.append(QString::fromStdString(sim::ResultsKeyword(count)));
    }
    AddToList(*window, keywords);
    keywordEdit()->clear();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 3，受阻 0，已停止 0，失败 0，待采集 0\r\n采集已停止"_qs);
    EXPECT_EQ(ListStates(*window), (QStringList{u"已完成"_qs, u"已完成"_qs, u"已完成"_qs}));
    EXPECT_EQ(shownRows(), 44);
    EXPECT_EQ(storedRows().size(), 44U);

    // Each keyword's result pages through one address; both addresses at work, and the second
    // keyword begun before the first one's last page.
    std::map<std::string, std::set<std::string>> addresses;
    std::map<std::string, std::vector<std::size_t>> pagesAt;
    const std::vector<sim::RecordedRequest> requests = simulator->requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        for (const QString& keyword : keywords) {
            if (requests[i].target.find(keyword.toStdString() + "&") != std::string::npos) {
                addresses[keyword.toStdString()].insert(requests[i].clientAddress);
                pagesAt[keyword.toStdString()].push_back(i);
            }
        }
    }
    std::set<std::string> used;
    for (const QString& keyword : keywords) {
        ASSERT_EQ(addresses[keyword.toStdString()].size(), 1U) << keyword.toStdString();
        used.insert(*addresses[keyword.toStdString()].begin());
    }
    EXPECT_EQ(used, (std::set<std::string>{"127.0.0.2", "127.0.0.3"}));
    ASSERT_EQ(pagesAt[keywords[0].toStdString()].size(), 2U);
    EXPECT_LT(pagesAt[keywords[1].toStdString()].front(),
              pagesAt[keywords[0].toStdString()].back());
    const QString progress =
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kProgressLabel))->text();
    EXPECT_TRUE(progress.startsWith(u"本次：6 页"_qs)) << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(u"，身份：就绪 2，冷却 0，失效 0"_qs)) << progress.toStdString();
}

// Every identity's proxy refusing: the list ends at once, its box naming them without their
// passwords, the keywords left to a later run, and the engine is never asked; the keyword box
// alone then ends the same way.
TEST_F(ListWindowRunTest, EveryIdentityDeadEndsTheRunNamingThemWithoutPasswords) {
    const TestProxy dead(
        {.user = "harvester", .password = "s3cr3t-pw", .fault = ProxyFault::kRefusesConnections});
    const TestProxy alsoDead({.fault = ProxyFault::kRefusesConnections});
    settings::SettingsInForce inForce;
    inForce.run = window->runSettings();
    inForce.proxies = {dead.url(), alsoDead.url()};
    const app::WindowSettings windowSettings(inForce, *window);

    QTest::mouseClick(
        window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch)),
        Qt::LeftButton);
    AddToList(*window, {u"Morvesk"_qs, u"Tallin"_qs});
    keywordEdit()->clear();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    const QString said = desktop.messages[0].text;
    // The second keyword is stopped too, or never reached when its worker came after the
    // last identity died: either is left to a later run.
    EXPECT_TRUE(said.startsWith(u"列表采集结束：已完成 0，受阻 0，已停止 "_qs))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"所有身份都已失效（代理或地址不可用）："_qs)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(":%1").arg(alsoDead.port()))) << said.toStdString();
    EXPECT_FALSE(said.contains(u"s3cr3t-pw"_qs)) << said.toStdString();
    const QStringList states = ListStates(*window);
    EXPECT_EQ(states.front(), u"已停止"_qs);
    EXPECT_TRUE(states.back() == u"已停止"_qs || states.back() == u"待采集"_qs)
        << states.back().toStdString();
    EXPECT_EQ(simulator->requestCount(), 0U);

    desktop.messages.clear();
    QTest::mouseClick(
        window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch)),
        Qt::LeftButton);
    startRun(u"Morvesk"_qs, u"2"_qs);
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_TRUE(desktop.messages[0].text.startsWith(u"所有身份都已失效（代理或地址不可用）："_qs))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(simulator->requestCount(), 0U);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
}

// A proxies list that cannot be used is said at Start, naming the line's fault; nothing is asked.
TEST_F(WindowRunTest, AProxiesListThatCannotBeUsedIsSaidAtStart) {
    settings::SettingsInForce inForce;
    inForce.run = window->runSettings();
    inForce.proxies = {"direct", "ftp://127.0.0.1:21"};
    const app::WindowSettings windowSettings(inForce, *window);
    EXPECT_EQ(window->identities(), nullptr);
    startRun(u"Morvesk"_qs, u"2"_qs);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_TRUE(desktop.messages[0].text.startsWith(u"代理列表无法使用，请在“设置”中修改：\n"_qs))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(desktop.messages[0].text.contains(u"ftp"_qs));
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_EQ(simulator->requestCount(), 0U);
}

TEST_F(RecordingListRunTest, AFinishedKeywordGoesOnToMorePagesOrStartsOver) {
    window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch))->click();
    AddToList(*window, {u"Morvesk"_qs});
    app::KeywordListPanel& panel = window->keywordList();
    const auto choose = [&](const char* item) {
        auto* view = panel.findChild<QTableView*>(QString::fromUtf8(app::texts::names::kListView));
        view->setCurrentIndex(view->model()->index(0, 0));
        panel.rowMenu().popup(view->viewport()->mapToGlobal(QPoint(5, 5)));
        QAction* chosen = nullptr;
        for (QAction* action : panel.rowMenu().actions()) {
            if (action->text() == QString::fromUtf8(item)) {
                chosen = action;
            }
        }
        EXPECT_TRUE(chosen != nullptr && chosen->isEnabled()) << item;
        panel.rowMenu().hide();
        if (chosen != nullptr) {
            chosen->trigger();
        }
    };
    startRun(u"Morvesk"_qs, u"2"_qs);
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(ListStates(*window), QStringList{u"已完成"_qs});

    desktop.messages.clear();
    choose(app::texts::kListExtend);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text, QString::fromUtf8(app::texts::kListExtendHow).arg(2));
    EXPECT_EQ(ListStates(*window), QStringList{u"已停止"_qs});
    simulator->clearRequests();
    desktop.messages.clear();
    startRun(u"Morvesk"_qs, u"4"_qs);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(ListStates(*window), QStringList{u"已完成"_qs});
    EXPECT_EQ(storedRows(), ServedRows(simulator->catalog(), "Morvesk", 40));
    // The pages kept are not asked again: the first page asked is the third.
    std::vector<std::string> pagesAsked;
    for (const sim::RecordedRequest& request : simulator->requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            pagesAsked.push_back(request.target);
        }
    }
    ASSERT_FALSE(pagesAsked.empty());
    EXPECT_NE(pagesAsked.front().find("pn=20&"), std::string::npos) << pagesAsked.front();
    EXPECT_EQ(window->keywordList().model().entry(0).pages, 4);
    EXPECT_EQ(window->keywordList().model().entry(0).rows, 40);

    choose(app::texts::kListHarvestAgain);
    ASSERT_EQ(desktop.questions.size(), 1U);
    EXPECT_EQ(desktop.questions[0],
              QString::fromUtf8(app::texts::kListHarvestAgainQuestion).arg(40));
    EXPECT_EQ(ListStates(*window), QStringList{u"待采集"_qs});
    EXPECT_TRUE(storedRows().empty());
    desktop.messages.clear();
    startRun(u"Morvesk"_qs, u"1"_qs);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(storedRows(), ServedRows(simulator->catalog(), "Morvesk", 10));
}

// A shared PostgreSQL database: the window is one more harvester of its queue, as the command
// line's collect is on one.
class SharedDatabaseWindowRunTest : public SlowWindowRunTest {
  protected:
    void SetUp() override {
        // The server ctest starts for this build (one value a property reaches these tests).
        setenv("TAVRINEL_TEST_PG_DIR", TAVRINEL_PG_TEST_DIR, 0);
        TAVRINEL_SKIP_WITHOUT_PG_SERVER();
        server_.emplace();
        simulator->start();
        openWindow(run::SettingsFromUtf8(simulator->searchUrlTemplate(), simulator->siteRoot(),
                                         serp::Profile::kClassic),
                   app::WindowDatabase::Open(server_->url(), store::Durability{}));
        settings::SettingsInForce inForce;
        inForce.run = window->runSettings();
        inForce.database = server_->url();
        // A child of the window: the one identity (the direct way) a queue is worked through.
        new app::WindowSettings(inForce, *window);
        ASSERT_NE(window->identities(), nullptr);
    }

    // Every stored row, its Id counting the rows stored before it.
    std::vector<run::ResultRow> storedRows() const {
        std::vector<run::ResultRow> rows;
        store::OpenStoreForReading(server_->url())
            ->forEachRow(std::nullopt, [&rows](const store::StoredRowView& row) {
                rows.push_back({std::to_string(rows.size() + 1), std::string(row.title),
                                std::string(row.landingUrl), std::string(row.domain)});
            });
        return rows;
    }
    std::string query(const std::string& sql) const { return PgQueryOne(server_->url(), sql); }

    std::optional<PgTestDatabase> server_;
};

// The list's keywords and one another harvester added, each harvested once into the server,
// in the order they were added; the window's worker gone from it at the end.
TEST_F(SharedDatabaseWindowRunTest, TheListAndAKeywordAddedElsewhereAreHarvestedOnce) {
    const std::string elsewhere = sim::ResultsKeyword(7);
    store::OpenStoreForWriting(server_->url())
        ->addKeywords(std::vector<text::Text>{text::Utf8ToSystem(elsewhere)});
    window->findChild<QToolButton*>(QString::fromUtf8(app::texts::names::kListSwitch))->click();
    const std::string twelve = sim::ResultsKeyword(12);
    const std::string twentyFive = sim::ResultsKeyword(25);
    AddToList(*window, {QString::fromStdString(twelve), QString::fromStdString(twentyFive)});
    keywordEdit()->clear();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 3，受阻 0，已停止 0，失败 0，待采集 0\r\n采集已停止"_qs);
    EXPECT_EQ(ListStates(*window), (QStringList{u"已完成"_qs, u"已完成"_qs, u"已完成"_qs}));
    const app::KeywordListModel& model = window->keywordList().model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.entry(2).keyword, QString::fromStdString(elsewhere));
    EXPECT_EQ(model.entry(2).rows, 7);
    EXPECT_EQ(model.entry(1).rows, 25);

    std::vector<run::ResultRow> served;
    for (const auto& [keyword, count] :
         {std::pair{elsewhere, 7}, std::pair{twelve, 12}, std::pair{twentyFive, 25}}) {
        for (run::ResultRow& row : ServedRows(simulator->catalog(), keyword, count)) {
            row.id = std::to_string(served.size() + 1);
            served.push_back(row);
        }
    }
    EXPECT_EQ(storedRows(), served);
    EXPECT_EQ(rowsShown(), served);
    EXPECT_EQ(query("SELECT count(*) FROM keywords WHERE state <> 'done'"), "0");
    EXPECT_EQ(query("SELECT count(*) FROM workers"), "0");
    // What the window's one identity did, as tavrinel status shows it.
    const std::vector<store::IdentityCount> identities =
        store::OpenStoreForReading(server_->url())->identities();
    ASSERT_EQ(identities.size(), 1U);
    EXPECT_EQ(identities[0].identity, "direct");
    EXPECT_GE(identities[0].requests, 6);  // a page each of 7 and 12 results, three of 25
    EXPECT_EQ(identities[0].state, "ready");
    EXPECT_EQ(
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kDatabaseLabel))->text(),
        u"数据库："_qs + QString::fromStdString(server_->url()));

    // A shared keyword's rows are the other harvesters' too: not deleted from here.
    desktop.messages.clear();
    emit window->keywordList().harvestAgainRequested(2);
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text, QString::fromUtf8(app::texts::kListHarvestAgainShared));
    EXPECT_TRUE(desktop.questions.empty());
    EXPECT_EQ(storedRows(), served);
    EXPECT_EQ(ListStates(*window), (QStringList{u"已完成"_qs, u"已完成"_qs, u"已完成"_qs}));
}

// A stop gives the keyword back to the queue; the next Start goes on from the page after the
// last one kept, and every result is stored once.
TEST_F(SharedDatabaseWindowRunTest, AStoppedKeywordGoesOnFromThePageAfterTheLastOneKept) {
    startRun(u"Morvesk"_qs, u"10"_qs);
    ASSERT_TRUE(WaitUntil([&] { return shownRows() >= 3; }));
    clickStart();  // stop
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 0，受阻 0，已停止 1，失败 0，待采集 0\r\n采集已停止"_qs);
    EXPECT_EQ(query("SELECT count(*) FROM keywords WHERE claimed_by IS NULL"), "1");
    const std::string pagesKept = query("SELECT pages_done FROM keywords");
    EXPECT_NE(pagesKept, "10");

    desktop.messages.clear();
    clickStart();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 1，受阻 0，已停止 0，失败 0，待采集 0\r\n采集已停止"_qs);
    EXPECT_EQ(storedRows(), ServedRows(simulator->catalog(), "Morvesk", 95));
    EXPECT_EQ(ListStates(*window), QStringList{u"已完成"_qs});
    EXPECT_EQ(window->keywordList().model().entry(0).rows, 95);
    // Only the page fetched as the stop came was asked for twice.
    EXPECT_LE(ResultPagesAskedAgain(*simulator), 1);
}

// The simulated engine refuses 127.0.0.2 with its verification page.
class SharedDatabaseRefusedWindowRunTest : public SharedDatabaseWindowRunTest {
  protected:
    SharedDatabaseRefusedWindowRunTest() {
        sim::SimulatorOptions options;
        options.latency = std::chrono::milliseconds(15);
        options.refusedAddresses = {"127.0.0.2"};
        simulator.emplace(options);
    }
};

// The verification page on this window's one address hands the keyword on to the other
// harvesters instead of waiting for the address here; a stop while it cools ends the list, and
// another harvester claims the keyword.
TEST_F(SharedDatabaseRefusedWindowRunTest, AVerificationPageHandsTheKeywordOnToAnotherHarvester) {
    settings::SettingsInForce inForce;
    inForce.run = window->runSettings();
    inForce.database = server_->url();
    inForce.proxies = {"source:127.0.0.2"};
    inForce.retries = 1;
    inForce.cooldownSeconds = 600;
    new app::WindowSettings(inForce, *window);
    startRun(u"Morvesk"_qs, u"10"_qs);
    const app::KeywordListModel& model = window->keywordList().model();
    const QString handedOn = QString::fromUtf8(app::texts::kQueueHandedOn);
    ASSERT_TRUE(
        WaitUntil([&] { return model.rowCount() == 1 && model.entry(0).note == handedOn; }));
    EXPECT_EQ(startButton()->text(), u"停止"_qs);  // waiting for the address to come back
    clickStart();                                  // stop
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(desktop.messages.size(), 1U);
    EXPECT_EQ(desktop.messages[0].text,
              u"列表采集结束：已完成 0，受阻 0，已停止 0，失败 0，待采集 1\r\n采集已停止"_qs);
    EXPECT_EQ(ListStates(*window), QStringList{u"待采集"_qs});
    EXPECT_EQ(query("SELECT verifications FROM keywords"), "1");

    const std::unique_ptr<store::ResultsStore> elsewhere =
        store::OpenStoreForWriting(server_->url());
    store::SharedQueue& queue = *elsewhere->sharedQueue();
    queue.setWorker("elsewhere", 1);
    const std::optional<store::StoredKeyword> claimed = queue.claimNext(false, {});
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(claimed->text, "Morvesk");
}

class EnglishWindowRunTest : public WindowRunTest {
  protected:
    app::WindowLanguage language{app::Face::kEnglish};
};

// A run under the English face: the engine's captions and its end box in English, the button
// still working as the engine's "开始" and "停止".
TEST_F(EnglishWindowRunTest, ARunSpeaksEnglishToTheEnd) {
    startRun(QString::fromStdString(sim::ResultsKeyword(25)), u"10"_qs);
    EXPECT_EQ(startButton()->text(), u"Stop"_qs);
    ASSERT_TRUE(WaitUntil([&] { return !desktop.messages.empty(); }));
    EXPECT_EQ(desktop.messages[0].text, u"The harvest has stopped"_qs);
    EXPECT_EQ(pageCounter()->text(), u"Page: 2 (the last page)"_qs);
    EXPECT_EQ(startButton()->text(), u"Start"_qs);
    EXPECT_EQ(shownRows(), 25);
}

}  // namespace
}  // namespace tavrinel::test_support
