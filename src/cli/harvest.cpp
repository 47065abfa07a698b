#include "cli/harvest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <unordered_set>
#include <variant>

#include "cli/command_line.h"
#include "cli/output_files.h"
#include "cli/row_format.h"
#include "cli/terminal_view.h"
#include "export/export_file.h"
#include "frontend/identity_tally.h"
#include "frontend/results_exporter.h"
#include "frontend/resume_point.h"
#include "frontend/run_presenter.h"
#include "frontend/ui_texts.h"
#include "net/network_settings.h"
#include "run/delay_range.h"
#include "run/identity_pool.h"
#include "run/keyword_run.h"
#include "run/keyword_workers.h"
#include "run/pooled_identity.h"
#include "run/random_delay_pacer.h"
#include "run/verification_backoff.h"
#include "serp/dialect.h"
#include "serp/page_cause.h"
#include "serp/profile.h"
#include "serp/url_host.h"
#include "settings/identities.h"
#include "settings/keyword_list.h"
#include "settings/settings_in_force.h"
#include "store/database_export.h"
#include "store/database_recorder.h"
#include "store/identity_counts.h"
#include "store/open_store.h"
#include "store/shared_turns.h"
#include "store/store_error.h"
#include "text/charset_converter.h"
#include "text/text_to_int.h"
#include "text/url_encode.h"

namespace tavrinel::cli {
namespace {

// A wait between requests when a list of keywords runs and no delay is set: a list runs for
// long, and the engine blocks clients that ask fast.
constexpr run::DelayRange kListDelay{2, 5};

// An error that ends the harvest before or between keywords, with its exit status.
struct HarvestFailure {
    int status;
    std::string message;
};

// --pages as a count: decimal digits only (so "-1", "3x" and "1.5" are no count), clamped to
// the largest count a run takes; 0 for an empty text or zero, which asks for a page count.
std::optional<std::int32_t> ParsePageCountOption(std::string_view text) {
    if (text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char digit : text) {
        value = std::min<std::int64_t>(value * 10 + (digit - '0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(value);
}

// The keywords of the arguments, then those of the keyword file, each once.
text::TextList GatherKeywords(const HarvestOptions& options) {
    text::TextList keywords;
    std::unordered_set<text::Text> seen;
    const auto add = [&](text::Text keyword) {
        if (!keyword.empty() && seen.insert(keyword).second) {
            keywords.push_back(std::move(keyword));
        }
    };
    for (const std::string& keyword : options.keywords) {
        add(text::Utf8ToSystem(keyword));
    }
    if (!options.keywordsFile.empty()) {
        std::ifstream file;
        if (options.keywordsFile != "-") {
            file.open(options.keywordsFile, std::ios::binary);
            if (!file || std::filesystem::is_directory(options.keywordsFile)) {
                throw HarvestFailure{kExitUsage,
                                     options.keywordsFile + ": the keyword file cannot be read"};
            }
        }
        try {
            const std::string name =
                options.keywordsFile == "-" ? "standard input" : options.keywordsFile;
            // Read as a stream: /dev/zero or an endless pipe ends at a limit, not in memory.
            std::istream& in = options.keywordsFile == "-" ? std::cin : file;
            for (text::Text& keyword : settings::ReadKeywordList(in, name).keywords) {
                add(std::move(keyword));
            }
        } catch (const settings::KeywordListError& error) {
            throw HarvestFailure{kExitUsage, error.what()};
        }
    }
    return keywords;
}

// A page on disk before the next unless --db-sync or db_sync says "normal".
store::Durability DurabilityInForce(const settings::SettingsInForce& settings) {
    return store::DurabilityFromName(settings.databaseSync)
        .value_or(store::Durability::kSurvivesPowerLoss);
}

run::DelayRange DelayInForce(const settings::SettingsInForce& settings, std::size_t keywordCount) {
    return settings.delay.value_or(keywordCount > 1 ? kListDelay : run::DelayRange{});
}

run::BackoffPolicy BackoffInForce(const settings::SettingsInForce& settings, bool harvest) {
    run::BackoffPolicy policy;
    policy.cooldownSeconds = settings.cooldownSeconds.value_or(policy.cooldownSeconds);
    // A single keyword without a database ends at the verification page at once, as a quick
    // look should; a list or a database harvest waits it out.
    policy.retries = settings.retries.value_or(harvest ? policy.retries : 0);
    return policy;
}

// The settings of a run as the database records them: no credentials, no cookie values.
std::string RecordedSettings(const HarvestOptions& options, const run::DelayRange& delay,
                             const run::BackoffPolicy& backoff,
                             const run::CollectionSettings& settings,
                             const run::IdentityPool& pool) {
    std::ostringstream text;
    text << "template=" << text::SystemToUtf8(settings.searchUrlTemplate)
         << "\nsite_root=" << text::SystemToUtf8(settings.searchSiteRoot)
         << "\npages=" << options.pages << "\ndelay=" << delay.minSeconds << "-" << delay.maxSeconds
         << "\ncooldown=" << backoff.cooldownSeconds << "\nretries=" << backoff.retries;
    // Names only: a proxy's user and password are "***" in them.
    text << "\nidentities=" << pool.names();
    if (!options.cookies.empty() || !options.cookieFile.empty()) {
        text << "\ncookies=given";
    }
    return text.str();
}

// One keyword to run: where it starts and the database's id for it (0: no database).
struct PlannedKeyword {
    text::Text text;
    std::int64_t id = 0;
    text::Text startUrl;
    std::int32_t pagesDone = 0;
    frontend::ResumePoint resumePoint;  // with a reason: not asked in this run
};

// A kept keyword whose pages done reach the page count is marked done for it.
std::vector<PlannedKeyword> PlanKeywords(const text::TextList& given, store::ResultsStore* db,
                                         bool resume, std::int32_t pages, serp::Profile profile) {
    std::vector<PlannedKeyword> planned;
    if (db == nullptr) {
        for (const text::Text& keyword : given) {
            planned.push_back({keyword, 0, {}, 0, {}});
        }
        return planned;
    }
    db->addKeywords(given);
    if (!resume) {
        const std::unordered_set<text::Text> wanted(given.begin(), given.end());
        for (const store::StoredKeyword& stored : db->keywords()) {
            if (wanted.contains(stored.text) &&
                (stored.pagesDone > 0 || stored.state == store::KeywordState::kDone)) {
                throw HarvestFailure{kExitUsage, "\"" + text::SystemToUtf8(stored.text) +
                                                     "\" was already harvested into " + db->name() +
                                                     "; add --resume to go on with it"};
            }
        }
    }
    // Unfinished keywords of the database in the order they were added; with --resume that
    // includes those of earlier runs.
    const std::unordered_set<text::Text> wanted(given.begin(), given.end());
    for (store::StoredKeyword& stored : db->keywordsToResume()) {
        if (resume || wanted.contains(stored.text)) {
            frontend::ResumePoint point = frontend::DecideResumePoint(
                profile, stored.pagesDone, stored.nextPageUrl, pages, stored.lastCause);
            if (point.from == frontend::ResumeFrom::kNothingLeft) {
                db->setKeywordState(stored.id, store::KeywordState::kDone);
            }
            const std::int32_t pagesDone = stored.nextPageUrl.empty() ? 0 : stored.pagesDone;
            planned.push_back({std::move(stored.text), stored.id, std::move(stored.nextPageUrl),
                               pagesDone, std::move(point)});
        }
    }
    return planned;
}

// Counts the requests that start, and shows the waits before them, for the progress display.
class CountingPacer final : public run::RequestPacer {
  public:
    CountingPacer(run::RequestPacer& inner, std::atomic<std::int64_t>& count, TerminalView& view)
        : inner_(inner), count_(count), view_(view) {}
    std::chrono::milliseconds delayBeforeNext() override {
        const std::chrono::milliseconds delay = inner_.delayBeforeNext();
        if (delay.count() > 0) {
            view_.showWait(std::chrono::steady_clock::now() + delay);
        }
        return delay;
    }
    void requestStarted() override {
        ++count_;
        view_.clearWait();
        inner_.requestStarted();
    }

  private:
    run::RequestPacer& inner_;
    std::atomic<std::int64_t>& count_;
    TerminalView& view_;
};

// How often a worker with nothing to claim looks again while others hold keywords.
constexpr std::chrono::seconds kQueuePoll{2};

// --db-wait in seconds (default 120); how long a worker waits for a lost database server.
std::chrono::milliseconds DbWaitOption(const std::string& text) {
    if (text.empty()) {
        return std::chrono::seconds(120);
    }
    const std::optional<double> seconds = run::ParseSeconds(text);
    if (!seconds) {
        throw HarvestFailure{kExitUsage, "--db-wait: expected seconds, e.g. 120"};
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * 1000.0));
}

// The events of keywords that run at once, told to their presenters one at a time; each row
// keeps its keyword for the keyword column.
class LockedObserver final : public run::SerializedObserver {
  public:
    LockedObserver(run::RunObserver& inner, std::mutex& mutex, TerminalView& view,
                   const text::Text& keyword)
        : SerializedObserver(inner, mutex), view_(view), keyword_(keyword) {}

  protected:
    void appended(const run::RowSlot& slot) override { view_.setRowKeyword(slot.row, keyword_); }

  private:
    TerminalView& view_;
    const text::Text& keyword_;
};

// The routes of a proxies file: one a line, "#" comments and blank lines skipped.
std::vector<net::Route> RoutesOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file || std::filesystem::is_directory(path)) {
        throw HarvestFailure{kExitUsage, path + ": the proxies file cannot be read"};
    }
    std::vector<net::Route> routes;
    int number = 0;
    // Bounded like a keyword file: /dev/zero or an endless pipe ends at a limit.
    constexpr std::size_t kLongestLine = 4096;
    std::string line;
    while (std::getline(file, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F;
        });
        if (line.size() > kLongestLine || control) {
            throw HarvestFailure{kExitUsage, where +
                                                 "this is no text line; a proxies file "
                                                 "holds one proxy URL, direct or "
                                                 "source:ADDRESS a line"};
        }
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t last = line.find_last_not_of(" \t\r");
        std::string problem;
        const std::optional<net::Route> route =
            net::ParseRoute(std::string_view(line).substr(first, last - first + 1), problem);
        if (!route) {
            throw HarvestFailure{kExitUsage, where + problem};
        }
        if (routes.size() == settings::kMaxIdentities) {
            throw HarvestFailure{
                kExitUsage,
                where + "more than " + std::to_string(settings::kMaxIdentities) + " identities"};
        }
        routes.push_back(*route);
    }
    if (file.bad()) {
        throw HarvestFailure{kExitUsage, path + ": the proxies file cannot be read"};
    }
    if (routes.empty()) {
        throw HarvestFailure{kExitUsage, path + ": the proxies file names no identity"};
    }
    return routes;
}

// The identities of the harvest: the proxies file, else the routes the settings name. Each
// with its own jar (seeded with the cookie file and the given cookies) and a desktop browser's
// User-Agent of its own.
std::vector<std::shared_ptr<net::Identity>> MakeIdentities(
    const HarvestOptions& options, const settings::SettingsInForce& inForce) {
    try {
        const std::vector<net::Route> routes = !options.proxiesFile.empty()
                                                   ? RoutesOfFile(options.proxiesFile)
                                                   : settings::RoutesInForce(inForce);
        return settings::MakeIdentities(routes, inForce, options.cookies);
    } catch (const settings::SettingsError& error) {
        throw HarvestFailure{kExitUsage, error.what()};
    } catch (const net::NetworkSettingsError& error) {
        throw HarvestFailure{kExitUsage, error.what()};
    }
}

// --max-wait in seconds; nullopt when not given.
std::optional<double> MaxWaitOption(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<double> seconds = run::ParseSeconds(text);
    if (!seconds) {
        throw HarvestFailure{kExitUsage, "--max-wait: expected seconds, e.g. 600 or 0.5"};
    }
    return seconds;
}

// A file name for an identity's cookies: its place in the list and its route, no credentials.
std::string CookieFileName(std::size_t index, const net::Identity& identity) {
    std::string name = identity.name();
    const std::size_t scheme = name.find("://");
    if (scheme != std::string::npos) {
        const std::size_t at = name.rfind('@');
        const std::size_t host = at == std::string::npos ? scheme + 3 : at + 1;
        name = name.substr(0, scheme) + "-" + name.substr(host);
    }
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-') {
            c = '-';
        }
    }
    return "identity-" + std::to_string(index + 1) + "-" + name + ".txt";
}

// --save-cookies: the one identity's cookies to the file as before; with several, or a
// folder named, one file an identity in that folder.
void SaveCookies(const std::filesystem::path& path, const run::IdentityPool& pool) {
    std::error_code error;
    if (pool.size() == 1 && !std::filesystem::is_directory(path, error)) {
        pool.identity(0).saveCookieFile(path);
        return;
    }
    if (!std::filesystem::is_directory(path, error) && ::mkdir(path.c_str(), 0700) != 0) {
        throw net::CookieFileError(
            path.string() + ": the cookie folder could not be made: " + std::strerror(errno));
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        pool.identity(i).saveCookieFile(path / CookieFileName(i, pool.identity(i)));
    }
}

std::string IdentitiesAsJson(const std::vector<run::IdentityReport>& reports) {
    std::string json = "[";
    for (const run::IdentityReport& report : reports) {
        json += (json.size() > 1 ? "," : "") + std::string("{\"identity\":") +
                JsonString(report.name) + ",\"requests\":" + std::to_string(report.requests) +
                ",\"verifications\":" + std::to_string(report.verifications) +
                ",\"state\":" + JsonString(run::IdentityStateName(report.state)) + "}";
    }
    return json + "]";
}

int Harvest(const HarvestOptions& options, const settings::SettingsInForce& inForce,
            const HarvestEnvironment& environment, std::ostream& out, std::ostream& err) {
    const run::CollectionSettings& settings = inForce.run;
    text::TextList keywords = GatherKeywords(options);
    const std::string databasePath = inForce.database.string();
    if (options.resume && databasePath.empty()) {
        throw HarvestFailure{kExitUsage, "--resume needs --db FILE (or db in the settings file)"};
    }
    if (std::optional<std::string> refused = RefusedOutput(options, databasePath)) {
        throw HarvestFailure{kExitUsage, *refused};
    }

    const std::optional<std::int32_t> pageNumber = ParsePageCountOption(options.pages);
    if (!pageNumber) {
        throw HarvestFailure{
            kExitUsage, "--pages: expected a whole number of pages, got \"" + options.pages + "\""};
    }
    const text::Text pageCount = *pageNumber > 0 ? std::to_string(*pageNumber) : text::Text();
    {
        TerminalView messages(out, err, CliOutputOptions{});
        if (keywords.empty() && !options.resume) {
            messages.showMessage(frontend::ui::EnterKeywordMessage(),
                                 frontend::MessageIcon::kInformation);
            return kExitUsage;
        }
        if (pageCount.empty()) {
            messages.showMessage(frontend::ui::EnterPageCountMessage(),
                                 frontend::MessageIcon::kInformation);
            return kExitUsage;
        }
    }

    // Every identity is checked before anything is written or asked.
    std::vector<std::shared_ptr<net::Identity>> identities = MakeIdentities(options, inForce);
    const std::optional<double> maxWait = MaxWaitOption(options.maxWait);

    // Told of a lost database server before the view exists, and by it afterwards.
    std::mutex viewMutex;
    TerminalView* noticeView = nullptr;
    const auto databaseNotice = [&](const std::string& message) {
        const std::lock_guard lock(viewMutex);
        if (noticeView != nullptr) {
            noticeView->notice("tavrinel: " + message);
        } else {
            err << "tavrinel: " << TerminalSafeText(message) << '\n';
        }
    };
    std::unique_ptr<store::ResultsStore> database;
    store::SharedQueue* queue = nullptr;
    if (!databasePath.empty()) {
        store::ServerWait serverWait;
        serverWait.wait = DbWaitOption(options.dbWait);
        serverWait.interrupt = environment.interrupt;
        serverWait.notice = databaseNotice;
        database = store::OpenStoreForWriting(databasePath, DurabilityInForce(inForce),
                                              std::move(serverWait));
        queue = database->sharedQueue();
    }
    if (queue != nullptr) {
        queue->setWorker(store::HostName(), static_cast<std::int64_t>(getpid()));
    }
    std::vector<PlannedKeyword> planned;
    if (queue == nullptr) {
        planned = PlanKeywords(keywords, database.get(), options.resume, text::TextToInt(pageCount),
                               settings.profile);
    } else {
        // Workers on other machines share the list: this one adds what is new and then takes
        // keywords from the queue, whoever added them.
        database->addKeywords(keywords);
    }
    // The keywords this run may take: those planned, or the unfinished ones of a shared queue.
    const std::size_t keywordsAhead =
        queue == nullptr ? planned.size() : database->keywordsToResume().size();

    const run::DelayRange delay = DelayInForce(inForce, keywordsAhead);
    const run::BackoffPolicy backoffPolicy =
        BackoffInForce(inForce, keywordsAhead > 1 || database != nullptr);
    run::IdentityPolicy policy;
    policy.delay = delay;
    policy.cooldownSeconds = backoffPolicy.cooldownSeconds;
    policy.retries = backoffPolicy.retries;
    policy.maxWaitSeconds = maxWait;
    run::IdentityPool pool(std::move(identities), policy);

    CliOutputOptions output;
    output.jsonLines = options.jsonLines;
    output.quiet = options.quiet;
    output.progressOnTerminal = environment.stderrIsTerminal;
    // A database of several keywords keeps the column on resume, so rows read as before.
    output.keywordColumn = options.keywordColumn || keywords.size() > 1 ||
                           (database && database->keywords().size() > 1);
    TerminalView view(out, err, output);
    {
        const std::lock_guard lock(viewMutex);
        noticeView = &view;
    }
    // The view goes before the database: a late notice must not reach it.
    struct ForgetView {
        std::mutex& mutex;
        TerminalView*& view;
        ~ForgetView() {
            const std::lock_guard lock(mutex);
            view = nullptr;
        }
    } forgetView{viewMutex, noticeView};

    std::atomic<std::int64_t> requests{0};
    view.setRequestCounter([&requests] { return requests.load(); });
    if (pool.size() > 1) {
        view.setIdentitySummary([&pool] {
            return frontend::IdentityTallyText(frontend::TallyIdentities(pool.report()));
        });
    }
    std::mutex databaseMutex;
    std::optional<store::SharedTurns> sharedTurns;
    if (queue != nullptr) {
        sharedTurns.emplace(*queue, databaseMutex, delay);
    }
    if (pool.size() > 1 || queue != nullptr) {
        pool.setAsideNotice([&view, &sharedTurns](const std::string& name, run::IdentityState state,
                                                  run::Clock::Duration left) {
            if (sharedTurns && store::SharedTurns::Shared(name)) {
                // The other workers behind the same proxy wait it out too.
                sharedTurns->coolDown(name, left);
            }
            view.notice("identity " + name +
                            (state == run::IdentityState::kDead
                                 ? " failed (its proxy or address); set aside for "
                                 : " met the verification page; set aside for ") +
                            std::to_string(std::chrono::ceil<std::chrono::seconds>(left).count()) +
                            " s",
                        TerminalView::NoticeKind::kInformation);
        });
    }
    pool.setWaitNotice([&view, &pool](run::Clock::Duration left) {
        const auto until = std::chrono::system_clock::now() +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(left);
        view.showWait(std::chrono::steady_clock::now() + left);
        view.notice((pool.size() > 1 ? "every identity is set aside (verification page or "
                                       "failed route); waiting until "
                                     : "the verification page; waiting until ") +
                        run::LocalClockTime(until) + " for the first to come back",
                    TerminalView::NoticeKind::kInformation);
    });

    std::int64_t runId = 0;
    if (database) {
        runId = database->beginRun(serp::ProfileName(settings.profile),
                                   RecordedSettings(options, delay, backoffPolicy, settings, pool));
    }
    const std::int32_t pages = text::TextToInt(pageCount);
    TerminalView* shown = &view;
    const run::CollectionSettings& runSettings = settings;

    // What the keywords came to, gathered from every worker under one lock.
    std::mutex outcomeMutex;
    int status = kExitOk;
    // A database that fails ends the keywords, not the run's other outputs.
    std::optional<std::string> storeFailure;
    serp::RunEndCause lastCause;
    bool foreignNextPage = false;
    bool blocked = false;
    std::string cannotResume;  // why the last kept keyword that could not go on stopped
    // The legacy way names no causes: its output and statuses stay as they always were.
    const bool namesCauses = serp::DialectOf(settings.profile).namesEndCause();
    const int count = static_cast<int>(queue == nullptr ? planned.size() : keywordsAhead);
    // One lock for the view and the presenters (viewMutex), one for the database's connection
    // (databaseMutex).
    std::atomic<int> nextKeyword{0};
    std::atomic<int> started{0};
    std::atomic<bool> endAll{false};  // a store failure

    // Runs one keyword on the identity held.
    const auto runKeyword = [&](const PlannedKeyword& keyword, run::PooledIdentity& identity) {
        if (queue != nullptr) {
            identity.giveUpOnRefusal();
        }
        run::RunRequest request;
        request.keyword = keyword.text;
        request.pageCount = pages;
        request.startUrl = keyword.startUrl;
        request.pagesDone = keyword.pagesDone;
        std::optional<store::DatabaseRecorder> keywordRecorder;
        if (database) {
            const std::lock_guard lock(databaseMutex);
            keywordRecorder.emplace(*database, backoffPolicy.retries);
            if (!keywordRecorder->startKeyword(keyword.id)) {
                const std::lock_guard outcomeLock(outcomeMutex);
                storeFailure = keywordRecorder->error();
                endAll = true;
                return;
            }
            if (keyword.pagesDone > 0) {
                request.seenBefore = database->seenKeys(keyword.id);
            }
        }
        {
            const std::lock_guard lock(viewMutex);
            shown->setKeyword(keyword.text, ++started, count, pages);
        }
        std::optional<run::SerializedRecorder> lockedRecorder;
        if (keywordRecorder) {
            lockedRecorder.emplace(*keywordRecorder, databaseMutex, [&] {
                try {
                    // The counts so far beside each page, for a status during the run.
                    database->recordIdentities(runId, store::IdentityCountsOf(pool.report()));
                } catch (const store::StoreError&) {
                    // Only counts: the page itself is kept, and the end records them again.
                }
            });
        }
        std::optional<store::SharedTurnPacer> sharedPacer;
        if (sharedTurns) {
            sharedPacer.emplace(*identity.pacer(), *sharedTurns, identity);
        }
        CountingPacer paced(
            sharedPacer ? static_cast<run::RequestPacer&>(*sharedPacer) : *identity.pacer(),
            requests, view);
        // Without retries a verification page ends the keyword through its named cause.
        run::KeywordRun run(runSettings, {&paced, environment.interrupt, nullptr,
                                          lockedRecorder ? &*lockedRecorder : nullptr, &identity});
        frontend::RunPresenter presenter(*shown, shown->results());
        LockedObserver observer(presenter, viewMutex, *shown, keyword.text);
        const run::RunOutcome outcome =
            run.run(request, observer, run::StopToken(environment.interrupt));
        const run::RunEnd end = outcome.end;
        const std::lock_guard lock(outcomeMutex);
        {
            const std::lock_guard viewLock(viewMutex);
            shown->finishProgress();
        }
        if (end == run::RunEnd::kRecordFailed && keywordRecorder->claimLost()) {
            // Its lease ran out and another worker goes on with it from the last page kept.
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": taken over by another worker; its page here is dropped");
            return;
        }
        if (end == run::RunEnd::kRecordFailed) {
            storeFailure = lockedRecorder->error();
            endAll = true;
            return;
        }
        if (end == run::RunEnd::kBlocked && keywordRecorder && keywordRecorder->handedOn()) {
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": the verification page here; left to another worker");
            return;
        }
        if (end == run::RunEnd::kBlocked) {
            // The keyword is left to a later --resume; the rest of the list may well get through.
            lastCause = outcome.cause;
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": still the verification page after every cool-down; "
                          "marked blocked" +
                          std::string(database ? ", --resume goes on from that page" : ""));
            blocked = true;
            return;
        }
        if (end == run::RunEnd::kForeignNextPage) {
            // Not fetched, in either profile: the message named it; the status says so too.
            foreignNextPage = true;
            status = kExitNoPagerLink;
        }
        if (end == run::RunEnd::kNoPagerLink) {
            lastCause = outcome.cause;
            status = frontend::ExitStatusOf(outcome);
            if (outcome.causeShown && lastCause.cause != serp::EndCause::kNone) {
                shown->notice("tavrinel: " + std::string(serp::EndCauseName(lastCause.cause)) +
                              (lastCause.detail.empty() ? "" : ": " + lastCause.detail));
            }
        }
    };
    // A free identity first, then the next keyword: a keyword is never held (or, on a shared
    // queue, claimed) by a worker that cannot ask for it yet.
    const auto listTurn = [&](run::PooledIdentity& identity) {
        const int index = nextKeyword++;
        if (index >= count) {
            return run::WorkerTurn::kNothingLeft;
        }
        const PlannedKeyword& keyword = planned[static_cast<std::size_t>(index)];
        if (!keyword.resumePoint.reason.empty()) {
            // Not asked: said, and the keyword's state left as it truly is.
            const std::lock_guard lock(outcomeMutex);
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": " + keyword.resumePoint.reason);
            if (keyword.resumePoint.from == frontend::ResumeFrom::kNowhere) {
                cannotResume = keyword.resumePoint.reason;
                status = kExitNoPagerLink;
            }
            return run::WorkerTurn::kSkipped;
        }
        runKeyword(keyword, identity);
        return run::WorkerTurn::kWorked;
    };
    std::vector<std::int64_t> passedOver;  // under databaseMutex
    const auto queueTurn = [&](run::PooledIdentity& identity) {
        std::optional<store::StoredKeyword> claimed;
        bool othersAtWork = false;
        {
            const std::lock_guard lock(databaseMutex);
            claimed = queue->claimNext(options.resume, passedOver);
            othersAtWork = !claimed && queue->othersHoldKeywords();
        }
        if (!claimed) {
            // A keyword another worker holds may come back (a verification page there, or the
            // worker gone): looked for again in a while.
            return othersAtWork ? run::WorkerTurn::kNothingNow : run::WorkerTurn::kNothingLeft;
        }
        frontend::ResumePoint point = frontend::DecideResumePoint(
            settings.profile, claimed->pagesDone, claimed->nextPageUrl, pages, claimed->lastCause);
        if (!point.reason.empty()) {
            const std::lock_guard lock(outcomeMutex);
            {
                const std::lock_guard databaseLock(databaseMutex);
                passedOver.push_back(claimed->id);
                if (point.from == frontend::ResumeFrom::kNothingLeft) {
                    database->setKeywordState(claimed->id, store::KeywordState::kDone);
                }
                queue->release(claimed->id);
            }
            shown->notice("tavrinel: \"" + text::SystemToUtf8(claimed->text) +
                          "\": " + point.reason);
            if (point.from == frontend::ResumeFrom::kNowhere) {
                cannotResume = point.reason;
                status = kExitNoPagerLink;
            }
            return run::WorkerTurn::kSkipped;
        }
        const std::int32_t pagesDone = claimed->nextPageUrl.empty() ? 0 : claimed->pagesDone;
        const PlannedKeyword keyword{std::move(claimed->text), claimed->id,
                                     std::move(claimed->nextPageUrl), pagesDone, std::move(point)};
        runKeyword(keyword, identity);
        return run::WorkerTurn::kWorked;
    };
    // The claims of a shared queue are leases: renewed while the workers go on.
    std::optional<store::LeaseRenewal> renewal;
    if (queue != nullptr) {
        renewal.emplace(*queue, databaseMutex);
    }
    run::KeywordWorkersOptions workerOptions;
    // At most one keyword per identity at a time.
    workerOptions.workers = run::KeywordWorkerCount(pool.size(), keywordsAhead);
    workerOptions.interrupt = environment.interrupt;
    workerOptions.stopping = [&] { return endAll.load(); };
    workerOptions.lookAgain = kQueuePoll;
    if (queue == nullptr) {
        workerOptions.anyLeft = [&] { return nextKeyword.load() < count; };
    }
    try {
        if (queue != nullptr) {
            run::RunKeywordWorkers(pool, workerOptions, queueTurn);
        } else {
            run::RunKeywordWorkers(pool, workerOptions, listTurn);
        }
    } catch (const store::StoreError& error) {
        const std::lock_guard lock(outcomeMutex);
        storeFailure = error.what();
    }
    renewal.reset();
    if (queue != nullptr && !storeFailure) {
        try {
            queue->retire();
        } catch (const store::StoreError&) {
            // Its claims end with its connection all the same.
        }
    }

    const bool interrupted = environment.interrupt != nullptr && environment.interrupt->load();
    if (blocked) {
        status = kExitVerification;
    }
    const std::optional<run::NoIdentity> exhausted = pool.exhausted();
    if (exhausted == run::NoIdentity::kWaitedTooLong && !interrupted) {
        lastCause = {serp::EndCause::kVerification,
                     "every identity is set aside for longer than --max-wait"};
        shown->notice("tavrinel: " + lastCause.detail +
                      "; stopping, the keywords left to "
                      "--resume");
        status = kExitVerification;
    } else if (exhausted == run::NoIdentity::kAllDead && !interrupted) {
        lastCause = {serp::EndCause::kNetwork,
                     "every identity is dead (its proxy or address failed): " + pool.names()};
        shown->notice("tavrinel: " + lastCause.detail);
        status = kExitNetwork;
    }
    if (interrupted) {
        // A stop is no success: the keyword under way is left to --resume.
        status = kExitInterrupted;
    }
    const std::vector<run::IdentityReport> identityReports = pool.report();
    if (database && !storeFailure) {
        try {
            database->recordIdentities(runId, store::IdentityCountsOf(identityReports));
            database->endRun(runId);
        } catch (const store::StoreError& error) {
            storeFailure = error.what();
        }
    }
    if (options.jsonLines && namesCauses && !storeFailure) {
        std::string line = FormatStatusAsJson(
            interrupted             ? frontend::kStatusStopped
            : foreignNextPage       ? serp::EndCauseName(serp::EndCause::kForeignNextPage)
            : !cannotResume.empty() ? frontend::kStatusCannotResume
            : lastCause.cause == serp::EndCause::kNone ? frontend::kStatusOk
                                                       : serp::EndCauseName(lastCause.cause),
            interrupted             ? std::string("Ctrl-C")
            : !cannotResume.empty() ? cannotResume
                                    : lastCause.detail,
            status);
        line.pop_back();  // the closing brace: the identities end the object
        out << line << ",\"identities\":" << IdentitiesAsJson(identityReports) << "}\n";
    }
    if (!options.saveCookies.empty()) {
        try {
            SaveCookies(options.saveCookies, pool);
        } catch (const net::CookieFileError& error) {
            shown->notice(error.what());
            status = status == kExitOk ? kExitExportFailed : status;
        }
    }

    const auto encoding = options.encoding == "utf-8" ? exports::ExportEncoding::kUtf8
                                                      : exports::ExportEncoding::kSystem;
    bool exportsWritten = true;
    for (const auto& [path, mode] : {std::pair{options.domainsFile, exports::ExportMode::kDomains},
                                     std::pair{options.rowsFile, exports::ExportMode::kFullRows}}) {
        if (path == "-") {
            // After the rows, on standard output.
            exports::ExportContent content =
                frontend::ResultsExporter::buildContent(shown->results(), mode, encoding);
            frontend::ExportOutcome written;
            written.file = "standard output";
            written.lineCount = content.lineCount;
            written.written = exports::WriteExportContent(out, content, encoding);
            if (!written.written) {
                written.reason = "the stream failed";
            }
            shown->showExportOutcome(written);
            exportsWritten = written.written && exportsWritten;
        } else if (!path.empty()) {
            const frontend::ExportOutcome written =
                frontend::ResultsExporter::writeTo(shown->results(), path, mode, encoding);
            shown->showExportOutcome(written);
            exportsWritten = written.written && exportsWritten;
        }
    }
    if (storeFailure) {
        // Said last, after the files that could still be written from the rows in memory.
        throw HarvestFailure{kExitStoreFailed, *storeFailure};
    }
    if (!exportsWritten) {
        return kExitExportFailed;
    }
    return status;
}

}  // namespace

void SetUpNetwork(const settings::SettingsInForce& settings,
                  const std::vector<std::string>& cookieHeaders) {
    net::SetProcessProxy(settings.proxy);
    if (!settings.cookieFile.empty()) {
        net::LoadCookieFile(settings.cookieFile);
    }
    const std::vector<std::string> hosts = settings::CookieHosts(settings.run);
    for (const std::string& header : cookieHeaders) {
        net::AddCookieHeader(header, hosts);
    }
}

int RunHarvest(const HarvestOptions& options, const settings::SettingsInForce& settings,
               const HarvestEnvironment& environment, std::ostream& out, std::ostream& err) {
    try {
        return Harvest(options, settings, environment, out, err);
    } catch (const HarvestFailure& failure) {
        err << "tavrinel: " << TerminalSafeText(failure.message) << '\n';
        return failure.status;
    } catch (const store::StoreError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        // A file that cannot be used is the argument's fault, as it always was; a server that
        // cannot be used is the store's.
        return store::NamesServer(settings.database.string()) ? kExitStoreFailed : kExitUsage;
    }
}

int RunDatabaseExport(const DatabaseExportOptions& options, std::ostream& out, std::ostream& err) {
    if (options.domainsFile.empty() && options.rowsFile.empty()) {
        err << "tavrinel: export: give --domains FILE, --rows FILE or both (- for standard "
               "output)\n";
        return kExitUsage;
    }
    if (std::optional<std::string> refused = RefusedOutput(options)) {
        err << "tavrinel: " << TerminalSafeText(*refused) << '\n';
        return kExitUsage;
    }
    const std::vector<std::filesystem::path> databases(options.databases.begin(),
                                                       options.databases.end());
    std::optional<text::Text> keyword;
    if (!options.keyword.empty()) {
        keyword = text::Utf8ToSystem(options.keyword);
    }
    struct Target {
        exports::ExportMode mode;
        std::string path;
    };
    std::vector<Target> targets;
    for (const Target& target : {Target{exports::ExportMode::kDomains, options.domainsFile},
                                 Target{exports::ExportMode::kFullRows, options.rowsFile}}) {
        if (!target.path.empty()) {
            targets.push_back(target);
        }
    }
    std::vector<exports::ExportMode> modes;
    for (const Target& target : targets) {
        modes.push_back(target.mode);
    }
    const exports::ExportEncoding encoding = options.encoding == "utf-8"
                                                 ? exports::ExportEncoding::kUtf8
                                                 : exports::ExportEncoding::kSystem;
    store::DatabaseLines lines;
    try {
        lines = store::ReadDatabaseLines(
            databases, modes, encoding,
            options.format == "csv" ? exports::ExportFormat::kCsv : exports::ExportFormat::kLines,
            keyword ? std::optional<std::string_view>(*keyword) : std::nullopt);
    } catch (const store::StoreError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        const bool server =
            std::any_of(options.databases.begin(), options.databases.end(),
                        [](const std::string& where) { return store::NamesServer(where); });
        return server ? kExitStoreFailed : kExitExportFailed;
    }
    if (!lines.keywordFound) {
        err << "tavrinel: warning: no database holds the keyword \""
            << TerminalSafeText(options.keyword) << "\"; nothing of it was exported\n";
    }
    int status = kExitOk;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        exports::ExportContent& content = lines.contents[i];
        const std::size_t count = content.lineCount;
        if (targets[i].path == "-") {
            if (!exports::WriteExportContent(out, content, encoding)) {
                err << "tavrinel: cannot write to standard output\n";
                status = kExitExportFailed;
                continue;
            }
            // Standard output carries the lines alone.
            err << count << " lines written to standard output\n";
            continue;
        }
        if (!exports::WriteExportContent(targets[i].path, content, encoding)) {
            err << "tavrinel: cannot write the export file " << TerminalSafeText(targets[i].path)
                << ": " << std::strerror(errno) << "; an existing file there was left as it was\n";
            status = kExitExportFailed;
            continue;
        }
        out << count << " lines written to " << targets[i].path << '\n';
    }
    return status;
}

}  // namespace tavrinel::cli
