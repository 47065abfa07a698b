#include "app/list_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "app/recorded_run.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "frontend/resume_point.h"
#include "frontend/ui_texts.h"
#include "run/keyword_run.h"
#include "run/keyword_workers.h"
#include "run/pooled_identity.h"
#include "serp/profile.h"
#include "store/database_recorder.h"
#include "store/identity_counts.h"
#include "store/shared_turns.h"
#include "store/store_error.h"
#include "text/charset_converter.h"
#include "text/text_to_int.h"

namespace tavrinel::app {
namespace {

// The window's display while a list runs: a keyword's end does not give the button back, and
// its messages are kept for its state rather than shown.
class ListDisplay final : public frontend::RunDisplay {
  public:
    explicit ListDisplay(frontend::RunDisplay& window) : window_(window) {}

    void setStartButtonCaption(const text::Text& caption) override {
        if (caption != frontend::ui::StartCaption()) {
            window_.setStartButtonCaption(caption);
        }
    }
    void setWindowCaption(const text::Text& caption) override { window_.setWindowCaption(caption); }
    void resetPageCounter(const frontend::PageCounter& counter) override {
        window_.resetPageCounter(counter);
    }
    void showPageCounter(const frontend::PageCounter& counter) override {
        window_.showPageCounter(counter);
    }
    void note(const text::Text& text) override { window_.note(text); }
    void showMessage(const text::Text& message, frontend::MessageIcon icon) override {
        window_.showMessage(message, icon);
    }
    void showEnd(const std::vector<frontend::EndMessage>& messages) override {
        ends_.insert(ends_.end(), messages.begin(), messages.end());
    }

    // What the keyword ended with, "采集已停止" left out, on one line each; then forgotten.
    QString takeEnd() {
        QString said;
        for (const frontend::EndMessage& message : ends_) {
            if (message.text == frontend::ui::RunStoppedMessage()) {
                continue;
            }
            said += (said.isEmpty() ? QString() : QStringLiteral("\n")) +
                    Localized(QString::fromStdString(text::SystemToUtf8(message.text)));
        }
        ends_.clear();
        return said.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

  private:
    frontend::RunDisplay& window_;
    std::vector<frontend::EndMessage> ends_;
};

ListState StateOf(RecordedEnd ended, const std::optional<run::RunOutcome>& outcome) {
    switch (ended) {
        case RecordedEnd::kAlreadyDone:
            return ListState::kDone;
        case RecordedEnd::kCannotResume:
        case RecordedEnd::kStoreFailed:
            return ListState::kFailed;
        case RecordedEnd::kRan:
            break;
    }
    if (!outcome || outcome->end == run::RunEnd::kRecordFailed) {
        return ListState::kFailed;
    }
    switch (outcome->keyword) {
        case run::KeywordEnd::kDone:
            return ListState::kDone;
        case run::KeywordEnd::kInterrupted:
            return ListState::kStopped;
        case run::KeywordEnd::kBlocked:
            return ListState::kBlocked;
        case run::KeywordEnd::kFailed:
            return ListState::kFailed;
    }
    return ListState::kFailed;
}

// The end of a list or a queue run in one box: the counts, then why it ended early.
void SayListEnd(ListRunContext& context, const int (&counts)[6], qint64 left,
                const std::vector<frontend::EndMessage>& why) {
    const auto count = [&](ListState state) { return counts[static_cast<int>(state)]; };
    const QString summary = Tr(texts::kListEnded)
                                .arg(count(ListState::kDone))
                                .arg(count(ListState::kBlocked))
                                .arg(count(ListState::kStopped))
                                .arg(count(ListState::kFailed))
                                .arg(left);
    std::vector<frontend::EndMessage> said{
        {text::Utf8ToSystem(summary.toStdString()), frontend::MessageIcon::kInformation}};
    said.insert(said.end(), why.begin(), why.end());
    if (context.identities && context.identities->exhausted() == run::NoIdentity::kAllDead) {
        // Why the keywords left were not asked.
        said.push_back(NoIdentityLeftMessage(*context.identities));
    }
    said.push_back({frontend::ui::RunStoppedMessage(), frontend::MessageIcon::kInformation});
    context.display.setStartButtonCaption(frontend::ui::StartCaption());
    context.display.showEnd(said);
}

frontend::EndMessage StoreFailureMessage(const std::string& failure) {
    return {text::Utf8ToSystem(Tr(texts::kDatabaseWriteFailed).toStdString() + "\n" + failure),
            frontend::MessageIcon::kError};
}

}  // namespace

run::RunPorts PortsThrough(run::PooledIdentity& identity, run::WatchedPacer* watch,
                           std::optional<run::WatchedPacer::Lens>& lens) {
    if (watch != nullptr) {
        lens.emplace(*watch, *identity.pacer());
    }
    run::RunPorts ports;
    ports.pacer = lens ? &*lens : identity.pacer();
    ports.identity = &identity;
    return ports;
}

frontend::EndMessage NoIdentityLeftMessage(const run::IdentityPool& identities) {
    return {
        text::Utf8ToSystem(Tr(texts::kNoIdentityLeft).toStdString() + "\n" + identities.names()),
        frontend::MessageIcon::kError};
}

void RunList(const std::vector<ListJob>& jobs, ListRunContext& context,
             frontend::RunActivity::Token activity, run::StopToken stop) {
    // The window's display and rows hear one keyword at a time.
    std::mutex events;
    std::mutex countsMutex;
    int counts[6] = {};  // by ListState
    std::size_t reached = 0;
    bool storeFailed = false;
    // Runs one keyword; false when the database failed, which ends the list.
    const auto runJob = [&](const ListJob& job, const run::RunPorts& ports) {
        frontend::RunActivity::Token held;
        {
            const std::lock_guard lock(countsMutex);
            ++reached;
            // Only the first keyword's presenter holds the activity taken at the click; the
            // list counts as going until its end anyway.
            held = std::move(activity);
            activity = frontend::RunActivity::Token();
        }
        context.report({job.row, ListState::kRunning, 0, 0, {}, job.keptPages, job.keptRows});
        // A display of its own: a keyword's ends are kept for its state.
        ListDisplay display(context.display);
        frontend::RunPresenter presenter(display, context.rows, std::move(held));
        CountingObserver counting(presenter, job, context.report);
        run::SerializedObserver observer(counting, events);
        run::RunRequest request;
        request.keyword = job.keyword;
        request.pageCount = text::TextToInt(context.pageCountText);
        RecordedEnd ended = RecordedEnd::kRan;
        if (context.database) {
            ended = RunRecorded(*context.database, display, observer, context.settings,
                                std::move(request), context.pageCountText, stop, ports);
        } else {
            run::KeywordRun(context.settings, ports).run(request, observer, stop);
        }
        const ListState state = StateOf(ended, counting.outcome());
        context.report({job.row, state, counting.pages(), counting.rows(), display.takeEnd(),
                        job.keptPages, job.keptRows});
        const std::lock_guard lock(countsMutex);
        ++counts[static_cast<int>(state)];
        storeFailed = storeFailed || ended == RecordedEnd::kStoreFailed;
        return ended != RecordedEnd::kStoreFailed;
    };
    if (!context.identities) {
        for (const ListJob& job : jobs) {
            if (stop.stopRequested() || !runJob(job, {})) {
                break;
            }
        }
    } else {
        std::atomic<std::size_t> next{0};
        run::KeywordWorkersOptions options;
        options.workers = run::KeywordWorkerCount(context.identities->size(), jobs.size());
        options.interrupt = context.stopFlag;
        options.stopping = [&] {
            const std::lock_guard lock(countsMutex);
            return stop.stopRequested() || storeFailed;
        };
        options.anyLeft = [&] { return next.load() < jobs.size(); };
        run::RunKeywordWorkers(*context.identities, options, [&](run::PooledIdentity& identity) {
            const std::size_t index = next++;
            if (index >= jobs.size()) {
                return run::WorkerTurn::kNothingLeft;
            }
            std::optional<run::WatchedPacer::Lens> lens;
            runJob(jobs[index], PortsThrough(identity, context.watch.get(), lens));
            return run::WorkerTurn::kWorked;
        });
    }
    SayListEnd(context, counts, static_cast<qint64>(jobs.size() - reached), {});
}

void RunQueue(const text::TextList& keywords, ListRunContext& context,
              frontend::RunActivity::Token activity, run::StopToken stop) {
    WindowDatabase& shared = *context.database;
    store::ResultsStore& database = *shared.store;
    store::SharedQueue& queue = *shared.queue();
    run::IdentityPool& pool = *context.identities;
    const std::int32_t pages = text::TextToInt(context.pageCountText);
    std::mutex events;
    std::mutex countsMutex;  // counts, handedOn, storeFailure and activity
    int counts[6] = {};
    std::set<text::Text> handedOn;  // left to other workers at their last turn here
    std::optional<std::string> storeFailure;
    std::vector<std::int64_t> passedOver;  // under shared.inUse
    std::int64_t runId = 0;
    std::size_t ahead = 0;
    try {
        const std::lock_guard lock(shared.inUse);
        // A worker of its own for each run: keywords that ended blocked before it are taken
        // again, as a Start on a list goes on with them.
        queue.setWorker(store::HostName(), static_cast<std::int64_t>(getpid()));
        database.addKeywords(keywords);
        ahead = database.keywordsToResume().size();
        runId = database.beginRun(serp::ProfileName(context.settings.profile),
                                  RecordedSettings(context.settings, context.pageCountText));
    } catch (const store::StoreError& failure) {
        SayListEnd(context, counts, 0, {StoreFailureMessage(failure.what())});
        return;
    }
    const auto setFailure = [&](std::string failure) {
        const std::lock_guard lock(countsMutex);
        if (!storeFailure) {
            storeFailure = std::move(failure);
        }
    };
    // A keyword handed on may come back to this window and end here after all: counted once.
    const auto count = [&](const text::Text& keyword, ListState state, bool left) {
        const std::lock_guard lock(countsMutex);
        if (left) {
            handedOn.insert(keyword);
        } else {
            handedOn.erase(keyword);
            ++counts[static_cast<int>(state)];
        }
    };
    std::optional<store::LeaseRenewal> renewal(std::in_place, queue, shared.inUse);
    store::SharedTurns turns(queue, shared.inUse, pool.policy().delay);
    pool.setAsideNotice(
        [&turns](const std::string& name, run::IdentityState, run::Clock::Duration left) {
            if (store::SharedTurns::Shared(name)) {
                // The other workers behind the same proxy wait it out too.
                turns.coolDown(name, left);
            }
        });
    const auto turn = [&](run::PooledIdentity& identity) {
        std::optional<store::StoredKeyword> claimed;
        bool othersAtWork = false;
        {
            const std::lock_guard lock(shared.inUse);
            claimed = queue.claimNext(true, passedOver);
            othersAtWork = !claimed && queue.othersHoldKeywords();
        }
        if (!claimed) {
            // A keyword another worker holds may come back to the queue: looked for again soon.
            return othersAtWork ? run::WorkerTurn::kNothingNow : run::WorkerTurn::kNothingLeft;
        }
        const QString keyword = QString::fromStdString(text::SystemToUtf8(claimed->text));
        const frontend::ResumePoint point =
            frontend::DecideResumePoint(context.settings.profile, claimed->pagesDone,
                                        claimed->nextPageUrl, pages, claimed->lastCause);
        if (!point.reason.empty()) {
            {
                const std::lock_guard lock(shared.inUse);
                passedOver.push_back(claimed->id);
                if (point.from == frontend::ResumeFrom::kNothingLeft) {
                    database.setKeywordState(claimed->id, store::KeywordState::kDone);
                }
                queue.release(claimed->id);
            }
            const bool done = point.from == frontend::ResumeFrom::kNothingLeft;
            const ListState state = done ? ListState::kDone : ListState::kFailed;
            context.report({-1, state, 0, 0,
                            done ? QString() : Localized(QString::fromStdString(point.reason)),
                            claimed->pagesDone, -1, keyword});
            count(claimed->text, state, false);
            return run::WorkerTurn::kSkipped;
        }
        run::RunRequest request;
        request.keyword = claimed->text;
        request.pageCount = pages;
        request.startUrl = claimed->nextPageUrl;
        request.pagesDone = claimed->nextPageUrl.empty() ? 0 : claimed->pagesDone;
        // A keyword started again from its first page shows only this run's rows.
        const ListJob job{-1, claimed->text, request.pagesDone, request.pagesDone > 0 ? -1 : 0};
        store::DatabaseRecorder recorder(database, pool.policy().retries);
        {
            const std::lock_guard lock(shared.inUse);
            if (!recorder.startKeyword(claimed->id)) {
                setFailure(recorder.error());
                return run::WorkerTurn::kWorked;
            }
            if (request.pagesDone > 0) {
                request.seenBefore = database.seenKeys(claimed->id);
            }
        }
        // A verification page gives the keyword to another worker rather than cooling here.
        identity.giveUpOnRefusal();
        const std::function<void(const ListProgress&)> report = [&](ListProgress progress) {
            progress.keyword = keyword;
            context.report(progress);
        };
        frontend::RunActivity::Token held;
        {
            const std::lock_guard lock(countsMutex);
            held = std::move(activity);
            activity = frontend::RunActivity::Token();
        }
        report({-1, ListState::kRunning, 0, 0, {}, job.keptPages, job.keptRows});
        ListDisplay display(context.display);
        frontend::RunPresenter presenter(display, context.rows, std::move(held));
        CountingObserver counting(presenter, job, report);
        run::SerializedObserver observer(counting, events);
        run::SerializedRecorder serialized(recorder, shared.inUse);
        std::optional<run::WatchedPacer::Lens> lens;
        run::RunPorts ports = PortsThrough(identity, context.watch.get(), lens);
        store::SharedTurnPacer sharedPacer(*ports.pacer, turns, identity);
        ports.pacer = &sharedPacer;
        ports.recorder = &serialized;
        const run::RunEnd end =
            run::KeywordRun(context.settings, ports).run(request, observer, stop).end;
        ListState state = StateOf(RecordedEnd::kRan, counting.outcome());
        QString note = display.takeEnd();
        bool left = false;
        if (end == run::RunEnd::kRecordFailed && recorder.claimLost()) {
            state = ListState::kPending;
            note = Tr(texts::kQueueTakenOver);
            left = true;
        } else if (end == run::RunEnd::kRecordFailed) {
            setFailure(recorder.error());
        } else if (end == run::RunEnd::kBlocked && recorder.handedOn()) {
            state = ListState::kPending;
            note = Tr(texts::kQueueHandedOn);
            left = true;
        }
        report({-1, state, counting.pages(), counting.rows(), note, job.keptPages, job.keptRows});
        count(request.keyword, state, left);
        return run::WorkerTurn::kWorked;
    };
    run::KeywordWorkersOptions options;
    options.workers = run::KeywordWorkerCount(pool.size(), std::max<std::size_t>(ahead, 1));
    options.interrupt = context.stopFlag;
    options.stopping = [&] {
        const std::lock_guard lock(countsMutex);
        return stop.stopRequested() || storeFailure.has_value();
    };
    try {
        run::RunKeywordWorkers(pool, options, turn);
    } catch (const store::StoreError& failure) {
        setFailure(failure.what());
    }
    renewal.reset();
    pool.setAsideNotice({});
    if (!storeFailure) {
        try {
            const std::lock_guard lock(shared.inUse);
            // What each identity did, for a look at the harvest (tavrinel status).
            database.recordIdentities(runId, store::IdentityCountsOf(pool.report()));
            database.endRun(runId);
            // Whatever this worker still holds goes back to the queue at once.
            queue.retire();
        } catch (const store::StoreError& failure) {
            storeFailure = failure.what();
        }
    }
    std::vector<frontend::EndMessage> why;
    if (storeFailure) {
        why.push_back(StoreFailureMessage(*storeFailure));
    }
    SayListEnd(context, counts, static_cast<qint64>(handedOn.size()), why);
}

}  // namespace tavrinel::app
