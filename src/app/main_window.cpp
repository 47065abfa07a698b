#include "app/main_window.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <limits>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "app/browser_url.h"
#include "app/desktop.h"
#include "app/export_file_dialog.h"
#include "app/keyword_list_panel.h"
#include "app/list_run.h"
#include "app/page_count_edit.h"
#include "app/qt_window_operations.h"
#include "app/recorded_run.h"
#include "app/results_model.h"
#include "app/results_view.h"
#include "app/row_store.h"
#include "app/ui_dispatcher.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "frontend/identity_tally.h"
#include "frontend/page_counter.h"
#include "frontend/results_exporter.h"
#include "frontend/run_presenter.h"
#include "frontend/start_stop.h"
#include "frontend/ui_texts.h"
#include "run/identity_pool.h"
#include "run/keyword_run.h"
#include "run/pooled_identity.h"
#include "run/watched_pacer.h"
#include "store/database_export.h"
#include "store/store_error.h"
#include "text/charset_converter.h"
#include "text/text_to_int.h"

namespace tavrinel::app {
namespace {

constexpr int kAutoScrollPeriodMs = 100;
const QPoint kMenuOffset{3, 3};

// The window's definition at its first size, in pixels: the space around and between the
// controls, and the widths that do not grow with the window.
constexpr int kMargin = 7;
constexpr int kGap = 8;
constexpr int kRowSpacing = 4;
constexpr int kPageCounterWidth = 304;
constexpr int kPageCountWidth = 46;
constexpr int kStartButtonWidth = 136;
// Wide enough for the results and the keyword list side by side.
constexpr int kListWindowWidth = 1000;

QString FromSystem(const text::Text& text) {
    return QString::fromStdString(text::SystemToUtf8(text));
}

text::Text ToSystem(const QString& text) { return text::Utf8ToSystem(text.toStdString()); }

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A keyword as the database keeps it, as the list shows it: one left running by a window or a
// harvest that went away, or pending with pages kept, was stopped and goes on from there.
ListState ListStateOfKept(store::KeywordState state, int pagesDone) {
    switch (state) {
        case store::KeywordState::kPending:
            return pagesDone > 0 ? ListState::kStopped : ListState::kPending;
        case store::KeywordState::kRunning:
            return ListState::kStopped;
        case store::KeywordState::kDone:
            return ListState::kDone;
        case store::KeywordState::kBlocked:
            return ListState::kBlocked;
        case store::KeywordState::kFailed:
            return ListState::kFailed;
    }
    return ListState::kFailed;
}

// One of the engine's captions or messages, in the window's face.
QString Shown(const text::Text& text) { return Localized(FromSystem(text)); }

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(Utf8(name));
    return widget;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

void SetBlackOnWhite(QLineEdit* edit) {
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    edit->setPalette(colours);
}

// Starts a detached thread; a thread that cannot be started is not reported.
template <class Body>
void StartDetached(Body body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
    }
}

// Writes the domains or rows of the database to the file chosen, as the window's own exports
// are written; never over an SQLite database, the one exported from above all.
frontend::ExportOutcome ExportDatabase(const std::filesystem::path& database,
                                       exports::ExportMode mode, const ExportChoice& choice) {
    return frontend::ResultsExporter::writeBuilt(
        QFile::encodeName(choice.path).toStdString(), choice.encoding, [&] {
            const exports::ExportMode modes[] = {mode};
            return std::move(store::ReadDatabaseLines(std::span(&database, 1), modes,
                                                      choice.encoding, choice.format)
                                 .contents.front());
        });
}

}  // namespace

QPoint CentredTopLeft(const QRect& screen, const QSize& outer) {
    return {screen.x() + (screen.width() - outer.width()) / 2,
            screen.y() + (screen.height() - outer.height()) / 2};
}

MainWindow::MainWindow(run::CollectionSettings settings, Desktop& desktop,
                       std::shared_ptr<WindowDatabase> database, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(std::move(settings)),
      desktop_(desktop),
      database_(std::move(database)),
      dispatcher_(std::make_shared<UiDispatcher>()),
      rows_(std::make_shared<RowStore>([dispatcher = dispatcher_, this] {
          // Runs on the changing thread; the catch-up itself runs on the UI thread while the
          // window exists (the dispatcher drops it once the window has gone).
          dispatcher->post([this] { resultsModel_->catchUp(); });
      })),
      runActivity_(std::make_shared<frontend::RunActivity>()) {
    operations_ = std::make_shared<QtWindowOperations>(*this, dispatcher_);
    createControls();
    connectHandlers();
    resize(kClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(CentredTopLeft(screen->geometry(), kOuterSize));
    }
    showKeptKeywords();
    // The window has been created: its caption.
    setWindowTitle(FromSystem(frontend::ui::WindowTitle()));
}

MainWindow::~MainWindow() {
    // Workers that are still running find the window gone from here on, and stop.
    stopRequest_->store(true);
    dispatcher_->close();
}

std::shared_ptr<QtWindowOperations> MainWindow::operations() const { return operations_; }

std::shared_ptr<frontend::ResultsList> MainWindow::results() const { return rows_; }

void MainWindow::createControls() {
    // In the order of the window's definition, which is also the drawing order.
    pageCounter_ = Named(new QLabel(this), texts::names::kPageCounter);
    pageCounter_->setText(Shown(frontend::PageCounter().caption()));
    pageCounter_->setAlignment(Qt::AlignCenter);
    pageCounter_->setMinimumWidth(kPageCounterWidth);
    SetTextColour(pageCounter_, QColor(0, 0, 255));

    autoScrollBox_ = Named(new QCheckBox(this), texts::names::kAutoScrollBox);
    autoScrollBox_->setText(Tr(texts::kAutoScroll));
    autoScrollBox_->setChecked(false);

    autoScrollTimer_ = new QTimer(this);
    autoScrollTimer_->setObjectName(Utf8(texts::names::kAutoScrollTimer));

    exportFileDialog_ = new ExportFileDialog(desktop_, this);

    menu_ = new QMenu(Tr(texts::kMenuTitle), this);
    menu_->setObjectName(Utf8(texts::names::kMenu));
    connect(menu_->addAction(Tr(texts::kExportDomains)), &QAction::triggered, this,
            &MainWindow::onExportDomainsSelected);
    connect(menu_->addAction(Tr(texts::kExportFullInfo)), &QAction::triggered, this,
            &MainWindow::onExportFullInfoSelected);
    menu_->addSeparator();
    connect(menu_->addAction(Tr(texts::kDeleteAll)), &QAction::triggered, this,
            &MainWindow::onDeleteAllSelected);
    menu_->addSeparator();
    openDatabaseAction_ = menu_->addAction(Tr(texts::kOpenDatabase));
    connect(openDatabaseAction_, &QAction::triggered, this, &MainWindow::onOpenDatabaseSelected);
    newDatabaseAction_ = menu_->addAction(Tr(texts::kNewDatabase));
    connect(newDatabaseAction_, &QAction::triggered, this, &MainWindow::onNewDatabaseSelected);
    exportDatabaseDomainsAction_ = menu_->addAction(Tr(texts::kExportDatabaseDomains));
    connect(exportDatabaseDomainsAction_, &QAction::triggered, this,
            &MainWindow::onExportDatabaseDomainsSelected);
    exportDatabaseRowsAction_ = menu_->addAction(Tr(texts::kExportDatabaseRows));
    connect(exportDatabaseRowsAction_, &QAction::triggered, this,
            &MainWindow::onExportDatabaseRowsSelected);
    menu_->addSeparator();
    connect(menu_->addAction(Tr(texts::kSettingsMenuItem)), &QAction::triggered, this,
            &MainWindow::onSettingsSelected);

    pageCountLabel_ = Named(new QLabel(this), texts::names::kPageCountLabel);
    pageCountLabel_->setText(Tr(texts::kPageCountLabel));
    pageCountLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(pageCountLabel_, Qt::black);

    pageCountEdit_ = Named(new PageCountEdit(this), texts::names::kPageCountEdit);
    pageCountEdit_->setText(Utf8(texts::kInitialPageCount));
    pageCountEdit_->setAlignment(Qt::AlignCenter);
    pageCountEdit_->setFixedWidth(kPageCountWidth);
    SetBlackOnWhite(pageCountEdit_);

    resultsView_ = new ResultsView(this);
    resultsModel_ = new ResultsModel(rows_, this);
    resultsView_->setModel(resultsModel_);

    startButton_ = Named(new QPushButton(this), texts::names::kStartButton);
    setStartButtonCaption(frontend::ui::StartCaption());
    startButton_->setDefault(true);
    startButton_->setMinimumWidth(kStartButtonWidth);

    keywordEdit_ = Named(new QLineEdit(this), texts::names::kKeywordEdit);
    keywordEdit_->setMaxLength(std::numeric_limits<int>::max());
    keywordEdit_->setText(Utf8(texts::kInitialKeyword));
    keywordEdit_->setAlignment(Qt::AlignCenter);
    SetBlackOnWhite(keywordEdit_);

    keywordLabel_ = Named(new QLabel(this), texts::names::kKeywordLabel);
    keywordLabel_->setText(Tr(texts::kKeywordLabel));
    keywordLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(keywordLabel_, Qt::black);

    listSwitch_ = Named(new QToolButton(this), texts::names::kListSwitch);
    listSwitch_->setText(Tr(texts::kListSwitch));
    listSwitch_->setCheckable(true);
    // Flat and no taller than the row count beside it, so the line keeps its height.
    listSwitch_->setAutoRaise(true);

    keywordPanel_ = new KeywordListPanel(desktop_, this);
    keywordPanel_->hide();

    rowCountLabel_ = Named(new QLabel(this), texts::names::kRowCountLabel);
    rowCountLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showRowCount();
    listSwitch_->setMaximumHeight(rowCountLabel_->sizeHint().height());

    databaseLabel_ = Named(new QLabel(this), texts::names::kDatabaseLabel);
    showDatabase();
    databaseLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressLabel_ = Named(new QLabel(this), texts::names::kProgressLabel);
    progressLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(1000);

    layOutControls();

    setTabOrder(keywordEdit_, pageCountEdit_);
    setTabOrder(pageCountEdit_, startButton_);
    setTabOrder(startButton_, autoScrollBox_);
    setTabOrder(autoScrollBox_, resultsView_);
}

void MainWindow::layOutControls() {
    // The inputs and the button on one line, the keyword box taking what the window grows by.
    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(0);
    inputs->addWidget(keywordLabel_);
    inputs->addWidget(keywordEdit_, 1);
    inputs->addSpacing(kGap);
    inputs->addWidget(pageCountLabel_);
    inputs->addWidget(pageCountEdit_);
    inputs->addSpacing(kGap);
    inputs->addWidget(startButton_);

    // Auto-scroll at the left, the page counter centred, the row count at the right: the two
    // outer columns share the width alike, which keeps the counter in the middle.
    auto* status = new QGridLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(autoScrollBox_, 0, 0, Qt::AlignLeft);
    status->addWidget(pageCounter_, 0, 1);
    auto* right = new QHBoxLayout;
    right->setSpacing(kGap);
    right->addWidget(rowCountLabel_);
    right->addWidget(listSwitch_);
    status->addLayout(right, 0, 2, Qt::AlignRight);
    status->setColumnStretch(0, 1);
    status->setColumnStretch(2, 1);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    window->setSpacing(kRowSpacing);
    window->addLayout(inputs);
    window->addLayout(status);
    // The keyword list beside the results, shown when its switch is on.
    auto* lists = new QHBoxLayout;
    lists->setSpacing(kGap);
    lists->addWidget(resultsView_, 3);
    lists->addWidget(keywordPanel_, 2);
    window->addLayout(lists, 1);

    auto* statusLine = new QHBoxLayout;
    statusLine->addWidget(databaseLabel_, 1);
    statusLine->addWidget(progressLabel_);
    window->addLayout(statusLine);
}

void MainWindow::connectHandlers() {
    connect(startButton_, &QPushButton::clicked, this, &MainWindow::onStartStopClicked);
    connect(autoScrollBox_, &QCheckBox::clicked, this, &MainWindow::onAutoScrollClicked);
    connect(autoScrollTimer_, &QTimer::timeout, this, &MainWindow::onAutoScrollTick);
    connect(resultsView_, &ResultsView::rightButtonReleased, this, &MainWindow::onListRightClick);
    connect(resultsView_, &ResultsView::leftDoubleClicked, this, &MainWindow::onListDoubleClick);
    // Enter in either box does what the button would do now.
    connect(keywordEdit_, &QLineEdit::returnPressed, this, &MainWindow::onEnterPressed);
    connect(pageCountEdit_, &QLineEdit::returnPressed, this, &MainWindow::onEnterPressed);
    connect(resultsModel_, &QAbstractItemModel::rowsInserted, this, &MainWindow::showRowCount);
    connect(resultsModel_, &QAbstractItemModel::modelReset, this, &MainWindow::showRowCount);
    connect(listSwitch_, &QToolButton::toggled, this, &MainWindow::onListSwitchToggled);
    connect(progressTimer_, &QTimer::timeout, this, &MainWindow::showProgress);
    connect(keywordPanel_, &KeywordListPanel::extendRequested, this, &MainWindow::onExtendKeyword);
    connect(keywordPanel_, &KeywordListPanel::harvestAgainRequested, this,
            &MainWindow::onHarvestAgain);
}

void MainWindow::showRowCount() {
    rowCountLabel_->setText(Tr(texts::kRowCount).arg(resultsModel_->rowCount()));
}

void MainWindow::showDatabase() {
    databaseLabel_->setText(
        database_ ? Tr(texts::kStatusDatabase).arg(QString::fromStdString(database_->store->name()))
                  : Tr(texts::kStatusNoDatabase));
    exportDatabaseDomainsAction_->setEnabled(database_ != nullptr);
    exportDatabaseRowsAction_->setEnabled(database_ != nullptr);
    keywordPanel_->setDatabaseInUse(database_ != nullptr);
}

void MainWindow::showKeptKeywords() {
    KeywordListModel& model = keywordPanel_->model();
    // The states shown came from the database before, if any: pending until the one in use
    // says otherwise.
    for (int row = 0; row < model.rowCount(); ++row) {
        model.setProgress(row, ListState::kPending, 0, 0);
    }
    if (!database_) {
        return;
    }
    std::vector<store::KeywordSummary> kept;
    try {
        const std::lock_guard lock(database_->inUse);
        kept = database_->store->summaries();
    } catch (const store::StoreError&) {
        return;  // the first run that records says what is wrong with the database
    }
    // Added at once and found through one index: a database may keep thousands of keywords.
    QStringList texts;
    for (const store::KeywordSummary& keyword : kept) {
        texts.append(FromSystem(keyword.text));
    }
    model.addKeywords(texts);
    QHash<QString, int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.insert(model.entry(row).keyword, row);
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const store::KeywordSummary& keyword = kept[static_cast<std::size_t>(i)];
        model.setProgress(rows.value(texts[i], -1),
                          ListStateOfKept(keyword.state, keyword.pagesDone), keyword.pagesDone,
                          keyword.rows, FromSystem(keyword.lastCause));
    }
}

void MainWindow::showProgress() {
    if (!runClock_.isValid()) {
        return;
    }
    const qint64 seconds = runClock_.elapsed() / 1000;
    const QString elapsed = QStringLiteral("%1:%2:%3")
                                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    QString shown = Tr(texts::kStatusProgress).arg(pagesThisRun_).arg(elapsed);
    if (pacer_) {
        shown += Tr(texts::kStatusRequests).arg(pacer_->requests());
        // Only while a run goes: a stopped run leaves no wait behind.
        if (const qint64 left = pacer_->waitLeft().count(); left > 0 && runsGoing_ > 0) {
            shown += Tr(texts::kStatusWaiting).arg((left + 999) / 1000);
        }
    }
    if (identities_) {
        const frontend::IdentityTally tally = frontend::TallyIdentities(identities_->report());
        shown +=
            tally.soonestBack
                ? Tr(texts::kStatusIdentitiesBack)
                      .arg(tally.ready)
                      .arg(tally.cooling)
                      .arg(static_cast<qint64>(tally.soonestBack->count()))
                      .arg(tally.dead)
                : Tr(texts::kStatusIdentities).arg(tally.ready).arg(tally.cooling).arg(tally.dead);
    }
    progressLabel_->setText(shown);
}

void MainWindow::setIdentities(std::shared_ptr<run::IdentityPool> identities, QString problem) {
    identities_ = std::move(identities);
    identitiesProblem_ = std::move(problem);
    showProgress();
}

void MainWindow::onListSwitchToggled(bool shown) {
    keywordPanel_->setVisible(shown);
    if (shown && width() < kListWindowWidth) {
        resize(kListWindowWidth, height());
    }
}

void MainWindow::onEnterPressed() {
    // The box keeps the focus, so the page count is rewritten here as leaving it would.
    pageCountEdit_->normalise();
    onStartStopClicked();
}

void MainWindow::setRunGoing(bool going) {
    runsGoing_ += going ? 1 : -1;
    // The boxes show what the run under way was asked for, until it is over.
    keywordEdit_->setReadOnly(runsGoing_ > 0);
    keywordPanel_->setRunning(runsGoing_ > 0);
    // A run holds the database it started with to its end.
    openDatabaseAction_->setEnabled(runsGoing_ == 0);
    newDatabaseAction_->setEnabled(runsGoing_ == 0);
    if (going && runsGoing_ == 1) {
        pagesThisRun_ = 0;
        pagesByRow_.clear();
        rowsBeforeByRow_.clear();
        runClock_.start();
        progressTimer_->start();
    } else if (runsGoing_ == 0) {
        progressTimer_->stop();
    }
    showProgress();
    pageCountEdit_->setReadOnly(runsGoing_ > 0);
}

text::Text MainWindow::keywordText() const { return ToSystem(keywordEdit_->text()); }

text::Text MainWindow::pageCountText() const { return ToSystem(pageCountEdit_->text()); }

text::Text MainWindow::startButtonCaption() const { return buttonCaption_; }

QString MainWindow::keyword() const { return keywordEdit_->text(); }

void MainWindow::setStartButtonCaption(const text::Text& caption) {
    buttonCaption_ = caption;
    startButton_->setText(Shown(caption));
}

void MainWindow::setWindowCaption(const text::Text& caption) {
    setWindowTitle(FromSystem(caption));
}

void MainWindow::setPageCounterCaption(const text::Text& caption) {
    pageCounter_->setText(Shown(caption));
}

void MainWindow::onStartStopClicked() {
    // With the list shown and keywords in it, Start runs the list; the keyword box is not asked
    // for then.
    const std::vector<int> listRows = keywordPanel_->model().runnableRows();
    const bool listRun = listSwitch_->isChecked() && keywordPanel_->model().rowCount() > 0;
    const text::Text keyword =
        !listRun
            ? keywordText()
            : ToSystem(listRows.empty() ? keywordPanel_->model().entry(0).keyword
                                        : keywordPanel_->model().entry(listRows.front()).keyword);
    // A run whose end is still being said (its box open) counts as going: no second run yet.
    switch (frontend::DecideStartStop(keyword, pageCountText(), startButtonCaption(),
                                      runActivity_->inPageLoop() || runsGoing_ > 0)) {
        case frontend::StartStopAction::kAskForKeyword:
            desktop_.showBlockingMessage(Shown(frontend::ui::EnterKeywordMessage()),
                                         frontend::MessageIcon::kInformation);
            return;
        case frontend::StartStopAction::kAskForPageCount:
            desktop_.showBlockingMessage(Shown(frontend::ui::EnterPageCountMessage()),
                                         frontend::MessageIcon::kInformation);
            return;
        case frontend::StartStopAction::kRequestStop:
            setStartButtonCaption(frontend::ui::StartCaption());
            stopRequest_->store(true);
            return;
        case frontend::StartStopAction::kRefuseWhileStopping:
            return;
        case frontend::StartStopAction::kStartRun:
            if (!identitiesProblem_.isEmpty()) {
                desktop_.showBlockingMessage(
                    Tr(texts::kIdentitiesUnusable) + u'\n' + identitiesProblem_,
                    frontend::MessageIcon::kError);
                return;
            }
            if (database_ && database_->queue() != nullptr) {
                // A shared database: the window is one more worker of its queue.
                text::TextList keywords;
                if (listRun) {
                    for (int row = 0; row < keywordPanel_->model().rowCount(); ++row) {
                        keywords.push_back(ToSystem(keywordPanel_->model().entry(row).keyword));
                    }
                } else {
                    keywords.push_back(keyword);
                }
                if (!identities_) {
                    desktop_.showBlockingMessage(Tr(texts::kIdentitiesUnusable),
                                                 frontend::MessageIcon::kError);
                    return;
                }
                startQueueRun(keywords);
            } else if (listRun) {
                startListRun(listRows);
            } else {
                startRun();
            }
            return;
    }
}

run::CollectionSettings MainWindow::watchedRunSettings() {
    run::CollectionSettings settings = settings_;
    pacer_ = std::make_shared<run::WatchedPacer>(settings.pacer);
    settings.pacer = pacer_;
    return settings;
}

void MainWindow::startRun() {
    setStartButtonCaption(frontend::ui::StopCaption());
    // The keyword and page count as the boxes hold them when the run starts.
    run::RunRequest request;
    request.keyword = keywordText();
    request.pageCount = text::TextToInt(pageCountText());
    stopRequest_ = std::make_shared<std::atomic<bool>>(false);
    // Made here, on the UI thread: from now on the run counts as in its page loop, so a quick
    // second click cannot start another run before this one has begun.
    auto activity = std::make_shared<frontend::RunActivity::Token>(runActivity_->enter());
    run::CollectionSettings runSettings = watchedRunSettings();
    setRunGoing(true);
    // The thread keeps alive what the run points to: the window's operations, its rows, its
    // activity count and the stop request, all of which may outlive the window.
    StartDetached([request = std::move(request), pageCount = pageCountText(), stop = stopRequest_,
                   activity, operations = operations_, rows = rows_, activities = runActivity_,
                   database = database_, settings = std::move(runSettings),
                   identities = identities_, watch = pacer_, dispatcher = dispatcher_,
                   this]() mutable {
        // A run that never reached its page loop gives its activity back as the presenter
        // goes: here, while the activity is surely held, not in whatever order the captures
        // happen to be destroyed.
        frontend::RunPresenter presenter(*operations, *rows, std::move(*activity));
        const ListJob job{-1, request.keyword};
        const std::function<void(const ListProgress&)> report =
            [dispatcher, this](const ListProgress& progress) {
                dispatcher->post([this, pages = progress.pages] {
                    pagesThisRun_ = pages;
                    showProgress();
                });
            };
        CountingObserver observer(presenter, job, report);
        // With identities the keyword goes through a free one, its requests on its pacer.
        std::optional<run::PooledIdentity> identity;
        std::optional<run::WatchedPacer::Lens> lens;
        run::RunPorts ports;
        if (identities) {
            const auto taken = identities->take(stop.get());
            if (const std::size_t* index = std::get_if<std::size_t>(&taken)) {
                identity.emplace(*identities, *index, stop.get());
                ports = PortsThrough(*identity, watch.get(), lens);
            } else {
                operations->setStartButtonCaption(frontend::ui::StartCaption());
                std::vector<frontend::EndMessage> said;
                if (std::get<run::NoIdentity>(taken) == run::NoIdentity::kAllDead) {
                    said.push_back(NoIdentityLeftMessage(*identities));
                }
                said.push_back(
                    {frontend::ui::RunStoppedMessage(), frontend::MessageIcon::kInformation});
                operations->showEnd(said);
                dispatcher->post([this] { setRunGoing(false); });
                return;
            }
        }
        if (database) {
            RunRecorded(*database, *operations, observer, settings, std::move(request), pageCount,
                        run::StopToken(stop.get()), ports);
        } else {
            run::KeywordRun(settings, ports).run(request, observer, run::StopToken(stop.get()));
        }
        // The window is touched only on its thread, and only while it exists.
        dispatcher->post([this] { setRunGoing(false); });
    });
}

void MainWindow::startListRun(const std::vector<int>& listRows) {
    setStartButtonCaption(frontend::ui::StopCaption());
    std::vector<ListJob> jobs;
    for (const int row : listRows) {
        const ListEntry& entry = keywordPanel_->model().entry(row);
        // Without a database every keyword starts from its first page.
        jobs.push_back({row, ToSystem(entry.keyword), database_ ? entry.pages : 0,
                        database_ ? entry.rows : 0});
    }
    startListThread([jobs = std::move(jobs)](ListRunContext& context,
                                             frontend::RunActivity::Token activity,
                                             run::StopToken stop) {
        RunList(jobs, context, std::move(activity), stop);
    });
}

void MainWindow::startQueueRun(const text::TextList& keywords) {
    setStartButtonCaption(frontend::ui::StopCaption());
    startListThread([keywords](ListRunContext& context, frontend::RunActivity::Token activity,
                               run::StopToken stop) {
        RunQueue(keywords, context, std::move(activity), stop);
    });
}

void MainWindow::startListThread(ListRunBody body) {
    stopRequest_ = std::make_shared<std::atomic<bool>>(false);
    auto activity = std::make_shared<frontend::RunActivity::Token>(runActivity_->enter());
    run::CollectionSettings runSettings = watchedRunSettings();
    setRunGoing(true);
    StartDetached([body = std::move(body), pageCount = pageCountText(), stop = stopRequest_,
                   activity, operations = operations_, rows = rows_, activities = runActivity_,
                   database = database_, settings = std::move(runSettings),
                   identities = identities_, watch = pacer_, dispatcher = dispatcher_,
                   this]() mutable {
        ListRunContext context{
            .display = *operations,
            .rows = *rows,
            .database = database,
            .settings = settings,
            .pageCountText = pageCount,
            .report =
                [dispatcher, this](const ListProgress& progress) {
                    // Called by the keywords running at once: counted on the window's thread.
                    dispatcher->post([this, progress] { showListProgress(progress); });
                },
            .identities = identities,
            .watch = watch,
            .stopFlag = stop.get(),
        };
        body(context, std::move(*activity), run::StopToken(stop.get()));
        dispatcher->post([this] { setRunGoing(false); });
    });
}

void MainWindow::showListProgress(const ListProgress& progress) {
    KeywordListModel& model = keywordPanel_->model();
    int row = progress.row;
    qint64 keptRows = progress.keptRows;
    if (row < 0) {
        row = rowOfKeyword_.value(progress.keyword, -1);
        if (row < 0 || row >= model.rowCount() || model.entry(row).keyword != progress.keyword) {
            // Rows move when keywords are removed: looked up once more over the whole list.
            rowOfKeyword_.clear();
            for (int i = 0; i < model.rowCount(); ++i) {
                rowOfKeyword_.insert(model.entry(i).keyword, i);
            }
            row = rowOfKeyword_.value(progress.keyword, -1);
        }
        if (row < 0) {
            // Added by another harvester: shown here as this window works on it.
            model.addKeywords({progress.keyword});
            row = model.rowCount() - 1;
            rowOfKeyword_.insert(progress.keyword, row);
        }
        if (progress.state == ListState::kRunning && progress.pages == 0 &&
            pagesByRow_.contains(row)) {
            // Taken again in this run (handed back by another worker): what it had is kept.
            pagesByRow_.remove(row);
            rowsBeforeByRow_.insert(row, model.entry(row).rows);
        }
        if (keptRows < 0) {
            if (!rowsBeforeByRow_.contains(row)) {
                rowsBeforeByRow_.insert(row, model.entry(row).rows);
            }
            keptRows = rowsBeforeByRow_.value(row);
        }
    }
    model.setProgress(row, progress.state, progress.keptPages + progress.pages,
                      keptRows + progress.rows, progress.note);
    int& pages = pagesByRow_[row];
    pagesThisRun_ += progress.pages - pages;
    pages = progress.pages;
    showProgress();
}

void MainWindow::onAutoScrollClicked() {
    setAutoScrollPeriod(autoScrollBox_->isChecked() ? kAutoScrollPeriodMs : 0);
}

void MainWindow::onAutoScrollTick() {
    setAutoScrollPeriod(0);
    resultsModel_->catchUp();  // the last row the store has, not the last one shown so far
    resultsView_->makeRowVisible(resultsModel_->rowCount() - 1);
    setAutoScrollPeriod(kAutoScrollPeriodMs);
}

void MainWindow::setAutoScrollPeriod(int milliseconds) {
    if (milliseconds <= 0) {
        autoScrollTimer_->stop();
    } else if (!autoScrollTimer_->isActive() || autoScrollTimer_->interval() != milliseconds) {
        autoScrollTimer_->start(milliseconds);
    }
}

void MainWindow::onListRightClick(QPoint globalPosition) {
    menu_->popup(globalPosition + kMenuOffset);
}

void MainWindow::onSettingsSelected() { emit settingsRequested(); }

void MainWindow::onListDoubleClick() {
    const int row = resultsView_->selectedRow();
    if (row < 0) {
        return;
    }
    // The address comes from a server: only a plain web address goes to the opener.
    const QString address = FromSystem(rows_->cell(row, run::kLandingUrlColumn));
    if (const std::optional<QUrl> url = BrowsableUrl(address)) {
        if (!desktop_.openAddress(*url)) {
            desktop_.showBlockingMessage(Tr(texts::kNoBrowser) + u'\n' + address,
                                         frontend::MessageIcon::kError);
        }
    }
}

void MainWindow::onExportDomainsSelected() { startExport(exports::ExportMode::kDomains); }

void MainWindow::onExportFullInfoSelected() { startExport(exports::ExportMode::kFullRows); }

void MainWindow::startExport(exports::ExportMode mode) {
    if (rows_->rowCount() == 0) {
        desktop_.showBlockingMessage(Tr(texts::kNothingToExport),
                                     frontend::MessageIcon::kInformation);
        return;
    }
    StartDetached([operations = operations_, rows = rows_, mode] {
        frontend::ResultsExporter::run(*rows, *operations, mode);
    });
}

void MainWindow::onOpenDatabaseSelected() {
    desktop_.askOpenPath({Tr(texts::kDatabaseFileFilter), Tr(texts::kAnyFileFilter)},
                         [this](std::optional<QString> path) {
                             if (path) {
                                 openDatabase(*path);
                             }
                         });
}

void MainWindow::onNewDatabaseSelected() {
    SaveRequest request;
    request.fileName = Utf8(texts::kNewDatabaseName);
    request.filters = QStringList{Tr(texts::kDatabaseFileFilter), Tr(texts::kAnyFileFilter)};
    request.suffixes = QStringList{QStringLiteral("db"), QString()};
    // A file that is there already is opened with what it holds, never emptied.
    request.confirmOverwrite = false;
    desktop_.askSavePath(request, [this](std::optional<SaveAnswer> answer) {
        if (answer) {
            openDatabase(answer->path);
        }
    });
}

void MainWindow::openDatabase(const QString& path) {
    if (runsGoing_ > 0) {
        return;
    }
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    if (database_ && !database_->file().empty() &&
        std::filesystem::equivalent(file, database_->file(), error)) {
        showKeptKeywords();  // the one in use: its keywords as they are now
        return;
    }
    try {
        auto opened = std::make_shared<WindowDatabase>(
            store::ResultsDatabase::openForWriting(file, durability_));
        database_ = std::move(opened);
    } catch (const store::StoreError& failure) {
        sayDatabaseError(texts::kDatabaseOpenFailed, failure);
        return;
    }
    showDatabase();
    showKeptKeywords();
}

void MainWindow::sayDatabaseError(const char* text, const store::StoreError& failure) {
    desktop_.showBlockingMessage(Tr(text) + u'\n' + QString::fromUtf8(failure.what()),
                                 frontend::MessageIcon::kError);
}

std::optional<store::StoredKeyword> MainWindow::keptKeyword(const QString& keyword) {
    const text::Text wanted = ToSystem(keyword);
    try {
        const std::lock_guard lock(database_->inUse);
        for (store::StoredKeyword& stored : database_->store->keywords()) {
            if (stored.text == wanted) {
                return std::move(stored);
            }
        }
    } catch (const store::StoreError& failure) {
        sayDatabaseError(texts::kDatabaseFailed, failure);
    }
    return std::nullopt;
}

void MainWindow::onExtendKeyword(int row) {
    KeywordListModel& model = keywordPanel_->model();
    if (!database_ || runsGoing_ > 0 || row < 0 || row >= model.rowCount()) {
        return;
    }
    const ListEntry entry = model.entry(row);
    const std::optional<store::StoredKeyword> stored = keptKeyword(entry.keyword);
    if (!stored || stored->state != store::KeywordState::kDone) {
        return;
    }
    // The engine had no page after the last one kept: there is nothing more to ask.
    if (stored->nextPageUrl.empty()) {
        desktop_.showBlockingMessage(Tr(texts::kListNoMorePages),
                                     frontend::MessageIcon::kInformation);
        return;
    }
    try {
        const std::lock_guard lock(database_->inUse);
        database_->store->setKeywordState(stored->id, store::KeywordState::kPending);
    } catch (const store::StoreError& failure) {
        sayDatabaseError(texts::kDatabaseFailed, failure);
        return;
    }
    model.setProgress(row, ListState::kStopped, entry.pages, entry.rows);
    desktop_.showBlockingMessage(Tr(texts::kListExtendHow).arg(stored->pagesDone),
                                 frontend::MessageIcon::kInformation);
}

void MainWindow::onHarvestAgain(int row) {
    KeywordListModel& model = keywordPanel_->model();
    if (runsGoing_ > 0 || row < 0 || row >= model.rowCount()) {
        return;
    }
    const ListEntry entry = model.entry(row);
    if (database_) {
        const std::optional<store::StoredKeyword> stored = keptKeyword(entry.keyword);
        if (stored) {
            store::ResultsDatabase* file = database_->sqlite();
            if (file == nullptr) {
                // Other workers may be on it: a shared keyword's rows are not taken from them.
                desktop_.showBlockingMessage(Tr(texts::kListHarvestAgainShared),
                                             frontend::MessageIcon::kInformation);
                return;
            }
            // Its rows cannot be had back once the database forgets them.
            if (!desktop_.askYesNo(Tr(texts::kListHarvestAgainQuestion).arg(entry.rows))) {
                return;
            }
            try {
                const std::lock_guard lock(database_->inUse);
                file->clearKeyword(stored->id);
            } catch (const store::StoreError& failure) {
                sayDatabaseError(texts::kDatabaseFailed, failure);
                return;
            }
        }
    }
    model.setProgress(row, ListState::kPending, 0, 0);
}

void MainWindow::onExportDatabaseDomainsSelected() {
    startDatabaseExport(exports::ExportMode::kDomains);
}

void MainWindow::onExportDatabaseRowsSelected() {
    startDatabaseExport(exports::ExportMode::kFullRows);
}

void MainWindow::startDatabaseExport(exports::ExportMode mode) {
    if (!database_) {
        return;
    }
    // The file proposed is named after the database, as the list's exports are after the
    // keyword.
    const std::filesystem::path database = database_->where;
    const QString proposed =
        database_->file().empty()
            ? QUrl(QString::fromStdString(database_->where)).path().section(u'/', -1)
            : QFileInfo(QFile::decodeName(database.c_str())).completeBaseName();
    exportFileDialog_->ask(
        mode, proposed,
        [operations = operations_, database, mode](std::optional<ExportChoice> choice) {
            if (!choice) {
                return;
            }
            // Read through a connection of its own, beside a run that may be writing.
            StartDetached([operations, database, mode, choice = *choice] {
                operations->showExportOutcome(ExportDatabase(database, mode, choice));
            });
        });
}

void MainWindow::onDeleteAllSelected() {
    // Rows cannot be had back: an empty list is emptied without a question.
    if (rows_->rowCount() > 0 && !desktop_.askYesNo(Tr(texts::kDeleteAllQuestion))) {
        return;
    }
    resultsModel_->deleteAllRows();
}

}  // namespace tavrinel::app
