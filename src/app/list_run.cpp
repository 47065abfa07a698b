#include "app/list_run.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "app/recorded_run.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "frontend/ui_texts.h"
#include "run/keyword_run.h"
#include "run/keyword_workers.h"
#include "run/pooled_identity.h"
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
    const auto count = [&](ListState state) { return counts[static_cast<int>(state)]; };
    const QString summary = Tr(texts::kListEnded)
                                .arg(count(ListState::kDone))
                                .arg(count(ListState::kBlocked))
                                .arg(count(ListState::kStopped))
                                .arg(count(ListState::kFailed))
                                .arg(static_cast<qint64>(jobs.size() - reached));
    std::vector<frontend::EndMessage> said{
        {text::Utf8ToSystem(summary.toStdString()), frontend::MessageIcon::kInformation}};
    if (context.identities && context.identities->exhausted() == run::NoIdentity::kAllDead) {
        // Why the keywords left were not asked.
        said.push_back(NoIdentityLeftMessage(*context.identities));
    }
    said.push_back({frontend::ui::RunStoppedMessage(), frontend::MessageIcon::kInformation});
    context.display.setStartButtonCaption(frontend::ui::StartCaption());
    context.display.showEnd(said);
}

}  // namespace tavrinel::app
