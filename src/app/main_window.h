#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "frontend/page_counter.h"
#include "frontend/results_exporter.h"
#include "frontend/results_list.h"
#include "frontend/run_activity.h"
#include "run/configuration.h"
#include "run/run_request.h"
#include "store/results_store.h"
#include "text/text_types.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTimer;

namespace tavrinel::run {
class IdentityPool;
class WatchedPacer;
}  // namespace tavrinel::run

namespace tavrinel::store {
class StoreError;
}

namespace tavrinel::app {

struct WindowDatabase;
struct ListProgress;
struct ListRunContext;

class Desktop;
class ExportFileDialog;
class KeywordListPanel;
class PageCountEdit;
class QtWindowOperations;
class ResultsModel;
class ResultsView;
class RowStore;
class UiDispatcher;

// Client area of the window when it opens; with the platform's frame it makes a 621 x 370
// window, which the user may then resize.
inline constexpr QSize kClientSize{615, 342};
inline constexpr QSize kOuterSize{621, 370};

// Top-left corner of a window of outer size centred on screen (integer halves).
QPoint CentredTopLeft(const QRect& screen, const QSize& outer);

// The program's one window: keyword and page count, the start/stop button whose caption is the
// run flag, the page counter, the auto-scroll switch and the results list with its popup menu.
// Runs and exports reach its controls and prompts through operations() and its rows through
// results(); the handlers below run on its thread.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // With a database, every run records its pages into it (see RunRecorded).
    MainWindow(run::CollectionSettings settings, Desktop& desktop,
               std::shared_ptr<WindowDatabase> database = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window as workers see it; they keep these by shared_ptr and may outlive the window.
    std::shared_ptr<QtWindowOperations> operations() const;
    std::shared_ptr<frontend::ResultsList> results() const;
    // Whether a run is in its page loop; shared with the runs, so it outlives the window.
    std::shared_ptr<const frontend::RunActivity> runActivity() const { return runActivity_; }

    // The controls' side of the window operations, in the system's text. UI thread only.
    text::Text keywordText() const;
    text::Text pageCountText() const;
    // The button's caption in the engine's words, whatever the face shows.
    text::Text startButtonCaption() const;
    // The keyword box's text.
    QString keyword() const;
    void setStartButtonCaption(const text::Text& caption);
    void setWindowCaption(const text::Text& caption);
    void setPageCounterCaption(const text::Text& caption);

    Desktop& desktop() const { return desktop_; }
    KeywordListPanel& keywordList() const { return *keywordPanel_; }
    ExportFileDialog& exportFileDialog() const { return *exportFileDialog_; }

    // The settings the next run starts with; a run under way keeps those it started with.
    const run::CollectionSettings& runSettings() const { return settings_; }
    void setRunSettings(run::CollectionSettings settings) { settings_ = std::move(settings); }
    // How far a database opened from the window has its pages on disk (the settings' db_sync).
    void setDatabaseDurability(store::Durability durability) { durability_ = durability; }
    // The identities the next run goes through (the settings' proxies list), several keywords at
    // once; null: one keyword at a time the process's own way. problem: why the list in force
    // cannot be used, said at Start instead of running.
    void setIdentities(std::shared_ptr<run::IdentityPool> identities, QString problem = {});
    const std::shared_ptr<run::IdentityPool>& identities() const { return identities_; }
    // The database runs record into; null when none.
    const std::shared_ptr<WindowDatabase>& database() const { return database_; }

  signals:
    // "设置…" was chosen: whoever holds the settings in force opens the settings dialog.
    void settingsRequested();

  public slots:
    void onStartStopClicked();
    void onAutoScrollClicked();
    void onAutoScrollTick();
    void onListRightClick(QPoint globalPosition);
    void onListDoubleClick();
    void onExportDomainsSelected();
    void onExportFullInfoSelected();
    void onDeleteAllSelected();
    // Enter in the keyword or page-count box: what a click on the button would do now.
    void onEnterPressed();
    void onListSwitchToggled(bool shown);
    void onSettingsSelected();
    void onOpenDatabaseSelected();
    void onNewDatabaseSelected();
    void onExportDatabaseDomainsSelected();
    void onExportDatabaseRowsSelected();
    // The list's menu: a finished keyword goes on past its pages, or any ended one starts over.
    void onExtendKeyword(int row);
    void onHarvestAgain(int row);

  private:
    void createControls();
    void layOutControls();
    // A run's thread begins (true) or has ended, message and all (false).
    void setRunGoing(bool going);
    void showRowCount();
    // The keywords the database keeps, with their states, in the list.
    void showKeptKeywords();
    // The status line's run part: pages and time of the run under way, or of the last one.
    void showProgress();
    void connectHandlers();
    // 0 stops the timer, a positive period (re)starts it; the period it has changes nothing.
    void setAutoScrollPeriod(int milliseconds);
    void startExport(exports::ExportMode mode);
    void startDatabaseExport(exports::ExportMode mode);
    // Opens or creates the SQLite file for the runs to record into, in place of the database in
    // use; one that cannot be used is said, and the one before stays.
    void openDatabase(const QString& path);
    // The status line's database and the menu's items that need one.
    void showDatabase();
    // The database's record of the list's keyword; nullopt when it keeps none, or could not be
    // read (then said).
    std::optional<store::StoredKeyword> keptKeyword(const QString& keyword);
    // A box with text, then a line with the database's error.
    void sayDatabaseError(const char* text, const store::StoreError& failure);
    // Starts the run of one keyword, or of the list's keywords not done yet.
    void startRun();
    void startListRun(const std::vector<int>& listRows);
    // Starts the window as one more worker of the shared database's queue, keywords added first.
    void startQueueRun(const text::TextList& keywords);
    // Runs body on a thread of its own with the context of a list's run (the window's display,
    // rows, database, settings, identities and progress), the button giving the stop.
    using ListRunBody =
        std::function<void(ListRunContext&, frontend::RunActivity::Token, run::StopToken)>;
    void startListThread(ListRunBody body);
    // A listed keyword's progress in the list and the status line; a keyword of a shared queue
    // (row -1) is found in the list, or added to it.
    void showListProgress(const ListProgress& progress);
    // The settings of a run about to start, its requests watched for the status line.
    run::CollectionSettings watchedRunSettings();

    run::CollectionSettings settings_;
    Desktop& desktop_;
    // Shared with the runs' threads, which may outlive the window.
    // Changed only while no run goes.
    std::shared_ptr<WindowDatabase> database_;
    store::Durability durability_ = store::Durability::kSurvivesPowerLoss;
    const std::shared_ptr<UiDispatcher> dispatcher_;
    const std::shared_ptr<RowStore> rows_;
    const std::shared_ptr<frontend::RunActivity> runActivity_;
    std::shared_ptr<QtWindowOperations> operations_;
    // The run under way's stop request: set by the stop click, and when the window goes.
    std::shared_ptr<std::atomic<bool>> stopRequest_ = std::make_shared<std::atomic<bool>>(false);

    QLabel* pageCounter_ = nullptr;
    QCheckBox* autoScrollBox_ = nullptr;
    QTimer* autoScrollTimer_ = nullptr;
    ExportFileDialog* exportFileDialog_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* openDatabaseAction_ = nullptr;
    QAction* newDatabaseAction_ = nullptr;
    QAction* exportDatabaseDomainsAction_ = nullptr;
    QAction* exportDatabaseRowsAction_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    PageCountEdit* pageCountEdit_ = nullptr;
    ResultsView* resultsView_ = nullptr;
    ResultsModel* resultsModel_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QLineEdit* keywordEdit_ = nullptr;
    text::Text buttonCaption_;
    QLabel* keywordLabel_ = nullptr;
    QLabel* rowCountLabel_ = nullptr;
    QToolButton* listSwitch_ = nullptr;
    QLabel* databaseLabel_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QElapsedTimer runClock_;
    // The pacing of the run under way, or of the last one: its requests and its wait.
    std::shared_ptr<run::WatchedPacer> pacer_;
    int pagesThisRun_ = 0;
    // The pages of each listed keyword in the run under way (row: pages), summed as pagesThisRun_.
    QHash<int, int> pagesByRow_;
    // The rows the list showed of a shared queue's keyword before this run took it (row: rows).
    QHash<int, qint64> rowsBeforeByRow_;
    // Where the list holds each keyword, for a shared queue's progress; checked before use.
    QHash<QString, int> rowOfKeyword_;
    std::shared_ptr<run::IdentityPool> identities_;
    QString identitiesProblem_;
    KeywordListPanel* keywordPanel_ = nullptr;
    int runsGoing_ = 0;  // runs whose threads have not ended yet; UI thread only
};

}  // namespace tavrinel::app
