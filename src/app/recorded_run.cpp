#include "app/recorded_run.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/window_language.h"
#include "app/window_texts.h"
#include "frontend/resume_point.h"
#include "frontend/ui_texts.h"
#include "run/keyword_run.h"
#include "run/keyword_workers.h"
#include "serp/profile.h"
#include "store/database_recorder.h"
#include "store/open_store.h"
#include "store/store_error.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
namespace {

// A run that never reached its page loop ends as one that did: button back to "开始", and
// its message said as its end.
void EndWithMessage(frontend::RunDisplay& display, const std::string& utf8,
                    frontend::MessageIcon icon) {
    display.setStartButtonCaption(frontend::ui::StartCaption());
    display.showEnd({{text::Utf8ToSystem(utf8), icon}});
}

// Passes a run's events on; a run that ended as its record failed ends with the database's
// message in its own box, rather than in a second one after it.
class StoreFailureInTheEnd final : public run::ForwardingObserver {
  public:
    StoreFailureInTheEnd(run::RunObserver& observer, const store::DatabaseRecorder& recorder)
        : ForwardingObserver(observer), recorder_(recorder) {}

    void runEnded(const run::RunOutcome& outcome) override {
        if (outcome.end != run::RunEnd::kRecordFailed) {
            ForwardingObserver::runEnded(outcome);
            return;
        }
        run::RunOutcome said = outcome;
        said.cause.detail =
            Tr(texts::kDatabaseWriteFailed).toStdString() + "\n" + recorder_.error();
        ForwardingObserver::runEnded(said);
    }

  private:
    const store::DatabaseRecorder& recorder_;
};

}  // namespace

std::string RecordedSettings(const run::CollectionSettings& settings, const text::Text& pageCount) {
    return "front_end=window\ntemplate=" + text::SystemToUtf8(settings.searchUrlTemplate) +
           "\nsite_root=" + text::SystemToUtf8(settings.searchSiteRoot) +
           "\npages=" + text::SystemToUtf8(pageCount) +
           "\nparallel=" + std::to_string(settings.parallel);
}

std::shared_ptr<WindowDatabase> WindowDatabase::Open(const std::string& where,
                                                     store::Durability durability,
                                                     store::ServerWait wait) {
    return std::make_shared<WindowDatabase>(
        store::OpenStoreForWriting(where, durability, std::move(wait)), where);
}

RecordedEnd RunRecorded(WindowDatabase& shared, frontend::RunDisplay& display,
                        run::RunObserver& observer, const run::CollectionSettings& settings,
                        run::RunRequest request, const text::Text& pageCountText,
                        run::StopToken stop, run::RunPorts ports) {
    std::unique_lock lock(shared.inUse);
    store::ResultsStore& database = *shared.store;
    const text::Text keyword = request.keyword;
    store::StoredKeyword stored;
    std::vector<std::string> seenBefore;
    std::int64_t runId = 0;
    try {
        const std::int64_t id = database.addKeywords(std::vector<text::Text>{keyword}).front();
        const std::vector<store::StoredKeyword> keywords = database.keywords();
        const auto found = std::find_if(keywords.begin(), keywords.end(),
                                        [id](const auto& known) { return known.id == id; });
        if (found == keywords.end()) {
            throw store::StoreError(database.name() + ": the keyword was not kept");
        }
        stored = *found;
        if (stored.state == store::KeywordState::kDone) {
            EndWithMessage(
                display, Tr(texts::kKeywordAlreadyHarvested).toStdString() + "\n" + database.name(),
                frontend::MessageIcon::kInformation);
            return RecordedEnd::kAlreadyDone;
        }
        // A keyword kept with as many pages as asked for is done for that count; one that
        // cannot go on says why. Neither is asked, and neither is left running.
        const frontend::ResumePoint point =
            frontend::DecideResumePoint(settings.profile, stored.pagesDone, stored.nextPageUrl,
                                        request.pageCount, stored.lastCause);
        if (point.from == frontend::ResumeFrom::kNothingLeft) {
            database.setKeywordState(stored.id, store::KeywordState::kDone);
            EndWithMessage(
                display, Tr(texts::kKeywordAlreadyHarvested).toStdString() + "\n" + database.name(),
                frontend::MessageIcon::kInformation);
            return RecordedEnd::kAlreadyDone;
        }
        if (point.from == frontend::ResumeFrom::kNowhere) {
            EndWithMessage(display,
                           Tr(texts::kKeywordCannotResume).toStdString() + "\n" + point.reason,
                           frontend::MessageIcon::kError);
            return RecordedEnd::kCannotResume;
        }
        if (!stored.nextPageUrl.empty()) {
            seenBefore = database.seenKeys(stored.id);
        }
        runId = database.beginRun(serp::ProfileName(settings.profile),
                                  RecordedSettings(settings, pageCountText));
    } catch (const store::StoreError& failure) {
        EndWithMessage(display,
                       Tr(texts::kDatabaseWriteFailed).toStdString() + "\n" + failure.what(),
                       frontend::MessageIcon::kError);
        return RecordedEnd::kStoreFailed;
    }

    store::DatabaseRecorder recorder(database);
    if (!recorder.startKeyword(stored.id)) {
        EndWithMessage(display,
                       Tr(texts::kDatabaseWriteFailed).toStdString() + "\n" + recorder.error(),
                       frontend::MessageIcon::kError);
        return RecordedEnd::kStoreFailed;
    }
    request.seenBefore = std::move(seenBefore);
    // A keyword stopped or broken off before goes on from the page after the last one kept.
    request.startUrl = stored.nextPageUrl;
    request.pagesDone = stored.nextPageUrl.empty() ? 0 : stored.pagesDone;
    // Between pages the database is free for the keywords that run beside this one.
    lock.unlock();
    run::SerializedRecorder serialized(recorder, shared.inUse);
    ports.recorder = &serialized;
    run::KeywordRun run(settings, ports);
    StoreFailureInTheEnd said(observer, recorder);
    const run::RunEnd end = run.run(request, said, stop).end;
    lock.lock();
    std::string failure;
    try {
        database.endRun(runId);
    } catch (const store::StoreError& ending) {
        failure = ending.what();
    }
    if (end == run::RunEnd::kRecordFailed) {
        return RecordedEnd::kStoreFailed;  // said in the run's own end
    }
    if (!failure.empty()) {
        display.showEnd(
            {{text::Utf8ToSystem(Tr(texts::kDatabaseWriteFailed).toStdString() + "\n" + failure),
              frontend::MessageIcon::kError}});
        return RecordedEnd::kStoreFailed;
    }
    return RecordedEnd::kRan;
}

}  // namespace tavrinel::app
