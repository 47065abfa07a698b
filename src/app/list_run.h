#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/keyword_list_panel.h"
#include "frontend/results_list.h"
#include "frontend/run_activity.h"
#include "frontend/run_presenter.h"
#include "run/configuration.h"
#include "run/identity_pool.h"
#include "run/keyword_run.h"
#include "run/pooled_identity.h"
#include "run/run_request.h"
#include "run/watched_pacer.h"
#include "text/text_types.h"

namespace tavrinel::app {

struct WindowDatabase;

// One keyword of a list run: its row in the list, the keyword in the system's text, and the
// pages and rows the database keeps of it, which a run goes on from.
struct ListJob {
    int row = 0;
    text::Text keyword;
    int keptPages = 0;
    qint64 keptRows = 0;
};

// Where one keyword of a list run stands, reported as it goes and at its end: the pages and
// rows of this run, and those kept from before.
struct ListProgress {
    int row = 0;
    ListState state = ListState::kPending;
    int pages = 0;
    qint64 rows = 0;
    QString note;
    int keptPages = 0;
    qint64 keptRows = 0;  // -1: as many as the list showed before this run
    // With row -1: the keyword of a shared queue whose row the window finds, or adds.
    QString keyword{};
};

// A keyword's events passed on to the window's presenter, its pages and rows counted and
// reported as each page is done.
class CountingObserver final : public run::ForwardingObserver {
  public:
    CountingObserver(run::RunObserver& presenter, const ListJob& job,
                     const std::function<void(const ListProgress&)>& report)
        : ForwardingObserver(presenter), job_(job), report_(report) {}

    run::RowSlot rowAppended(const text::Text& title, const text::Text& link) override {
        ++rows_;
        return ForwardingObserver::rowAppended(title, link);
    }
    void pageDone(std::int32_t pageNumber, bool lastPage) override {
        ++pages_;
        ForwardingObserver::pageDone(pageNumber, lastPage);
        report_({job_.row, ListState::kRunning, pages_, rows_, {}, job_.keptPages, job_.keptRows});
    }
    void runEnded(const run::RunOutcome& outcome) override {
        outcome_ = outcome;
        ForwardingObserver::runEnded(outcome);
    }

    const std::optional<run::RunOutcome>& outcome() const { return outcome_; }
    int pages() const { return pages_; }
    qint64 rows() const { return rows_; }

  private:
    const ListJob& job_;
    const std::function<void(const ListProgress&)>& report_;
    std::optional<run::RunOutcome> outcome_;
    int pages_ = 0;
    qint64 rows_ = 0;
};

// The ports of a keyword holding an identity: its requests wait on the identity's pacer, seen
// through watch (may be null) for the status line. lens holds that view for as long as the
// ports are used.
run::RunPorts PortsThrough(run::PooledIdentity& identity, run::WatchedPacer* watch,
                           std::optional<run::WatchedPacer::Lens>& lens);

// A run's end when every identity's proxy or address failed: the pool's identities named.
frontend::EndMessage NoIdentityLeftMessage(const run::IdentityPool& identities);

// What a list run works with: the window's display and rows, its database (may be null), the
// settings and page count of every keyword, and where progress goes (called on the runs'
// threads, one keyword at a time; the window posts it to its own).
struct ListRunContext {
    frontend::RunDisplay& display;
    frontend::ResultsList& rows;
    std::shared_ptr<WindowDatabase> database;
    run::CollectionSettings settings;
    text::Text pageCountText;
    std::function<void(const ListProgress&)> report;
    // The identities the settings name, with the watch of the status line over their pacers;
    // without them the keywords run one after another the process's own way.
    std::shared_ptr<run::IdentityPool> identities{};
    std::shared_ptr<run::WatchedPacer> watch{};
    const std::atomic<bool>* stopFlag = nullptr;  // also ends a wait for an identity
};

// Runs the keywords into the one results list, each as the window runs a keyword (recorded into
// the database when there is one): one after another, or with identities one per identity at
// once, until the list ends, a stop is asked for, or the database fails. Each keyword's end goes to
// its state and note rather than to a box of its own; the list's end is said in one box, the button
// back to "开始" first. activity is the first keyword's, taken on the user-interface thread at the
// click. On the run's thread.
void RunList(const std::vector<ListJob>& jobs, ListRunContext& context,
             frontend::RunActivity::Token activity, run::StopToken stop);

}  // namespace tavrinel::app

namespace tavrinel::app {

// Runs the window as one more worker of a shared database's queue, as the command line's
// collect does on one: the keywords are added to the queue, then each identity of the context's
// pool (required) claims the queue's next keyword, whoever added it, until none is left, a stop
// is asked for or the database fails. Progress names each keyword (row -1). A verification page
// hands the keyword on to another worker (retries+1 of them before it is blocked); the list's end
// is said in one box. On the run's thread.
void RunQueue(const text::TextList& keywords, ListRunContext& context,
              frontend::RunActivity::Token activity, run::StopToken stop);

}  // namespace tavrinel::app
