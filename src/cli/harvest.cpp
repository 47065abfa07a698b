#include "cli/harvest.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "cli/command_line.h"
#include "cli/output_files.h"
#include "cli/row_format.h"
#include "cli/terminal_view.h"
#include "export/export_file.h"
#include "frontend/results_exporter.h"
#include "frontend/resume_point.h"
#include "frontend/run_presenter.h"
#include "frontend/ui_texts.h"
#include "net/network_settings.h"
#include "run/delay_range.h"
#include "run/keyword_run.h"
#include "run/random_delay_pacer.h"
#include "run/verification_backoff.h"
#include "serp/dialect.h"
#include "serp/page_cause.h"
#include "serp/profile.h"
#include "serp/url_host.h"
#include "settings/keyword_list.h"
#include "settings/settings_in_force.h"
#include "store/database_export.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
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
                             const run::CollectionSettings& settings) {
    std::ostringstream text;
    text << "template=" << text::SystemToUtf8(settings.searchUrlTemplate)
         << "\nsite_root=" << text::SystemToUtf8(settings.searchSiteRoot)
         << "\npages=" << options.pages << "\ndelay=" << delay.minSeconds << "-" << delay.maxSeconds
         << "\ncooldown=" << backoff.cooldownSeconds << "\nretries=" << backoff.retries;
    if (const std::string proxy = net::ProcessProxy(); !proxy.empty()) {
        text << "\nproxy=" << net::WithoutCredentials(proxy);
    }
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
std::vector<PlannedKeyword> PlanKeywords(const text::TextList& given, store::ResultsDatabase* db,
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
                                                     "\" was already harvested into " +
                                                     db->file().string() +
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

    std::optional<store::ResultsDatabase> database;
    if (!databasePath.empty()) {
        database.emplace(
            store::ResultsDatabase::openForWriting(databasePath, DurabilityInForce(inForce)));
    }
    std::vector<PlannedKeyword> planned =
        PlanKeywords(keywords, database ? &*database : nullptr, options.resume,
                     text::TextToInt(pageCount), settings.profile);

    const run::DelayRange delay = DelayInForce(inForce, planned.size());
    const run::BackoffPolicy backoffPolicy =
        BackoffInForce(inForce, planned.size() > 1 || database.has_value());
    try {
        SetUpNetwork(inForce, options.cookies);
    } catch (const net::NetworkSettingsError& error) {
        throw HarvestFailure{kExitUsage, error.what()};
    }

    CliOutputOptions output;
    output.jsonLines = options.jsonLines;
    output.quiet = options.quiet;
    output.progressOnTerminal = environment.stderrIsTerminal;
    // A database of several keywords keeps the column on resume, so rows read as before.
    output.keywordColumn = options.keywordColumn || keywords.size() > 1 ||
                           (database && database->keywords().size() > 1);
    TerminalView view(out, err, output);

    run::RandomDelayPacer pacer(delay);
    std::atomic<std::int64_t> requests{0};
    CountingPacer counting(pacer, requests, view);
    view.setRequestCounter([&requests] { return requests.load(); });
    const text::Text* currentKeyword = nullptr;
    run::VerificationBackoff backoff(
        backoffPolicy, environment.interrupt, [&view, &currentKeyword](const std::string& line) {
            view.notice(
                (currentKeyword != nullptr ? "\"" + text::SystemToUtf8(*currentKeyword) + "\": "
                                           : std::string()) +
                    line,
                TerminalView::NoticeKind::kInformation);
        });

    std::optional<store::DatabaseRecorder> recorder;
    std::int64_t runId = 0;
    if (database) {
        recorder.emplace(*database);
        runId = database->beginRun(serp::ProfileName(settings.profile),
                                   RecordedSettings(options, delay, backoffPolicy, settings));
    }
    const std::int32_t pages = text::TextToInt(pageCount);
    TerminalView* shown = &view;
    const run::CollectionSettings& runSettings = settings;

    int status = kExitOk;
    // A database that fails ends the keywords, not the run's other outputs.
    std::optional<std::string> storeFailure;
    serp::RunEndCause lastCause;
    bool foreignNextPage = false;
    bool blocked = false;
    std::string cannotResume;  // why the last kept keyword that could not go on stopped
    // The legacy way names no causes: its output and statuses stay as they always were.
    const bool namesCauses = serp::DialectOf(settings.profile).namesEndCause();
    const int count = static_cast<int>(planned.size());
    for (int index = 0; index < count; ++index) {
        if (environment.interrupt != nullptr && environment.interrupt->load()) {
            break;
        }
        const PlannedKeyword& keyword = planned[static_cast<std::size_t>(index)];
        if (!keyword.resumePoint.reason.empty()) {
            // Not asked: said, and the keyword's state left as it truly is.
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": " + keyword.resumePoint.reason);
            if (keyword.resumePoint.from == frontend::ResumeFrom::kNowhere) {
                cannotResume = keyword.resumePoint.reason;
                status = kExitNoPagerLink;
            }
            continue;
        }
        currentKeyword = &keyword.text;
        shown->setKeyword(keyword.text, index + 1, count, pages);
        if (recorder && !recorder->startKeyword(keyword.id)) {
            storeFailure = recorder->error();
            break;
        }
        run::RunRequest request;
        request.keyword = keyword.text;
        request.pageCount = pages;
        request.startUrl = keyword.startUrl;
        request.pagesDone = keyword.pagesDone;
        if (database && keyword.pagesDone > 0) {
            request.seenBefore = database->seenKeys(keyword.id);
        }
        // Without retries a verification page ends the keyword through its named cause.
        run::KeywordRun run(runSettings, {&counting, environment.interrupt,
                                          backoffPolicy.retries > 0 ? &backoff : nullptr,
                                          recorder ? &*recorder : nullptr});
        frontend::RunPresenter presenter(*shown, shown->results());
        const run::RunOutcome outcome =
            run.run(request, presenter, run::StopToken(environment.interrupt));
        const run::RunEnd end = outcome.end;
        shown->finishProgress();
        if (end == run::RunEnd::kRecordFailed) {
            storeFailure = recorder->error();
            break;
        }
        if (end == run::RunEnd::kBlocked) {
            // The keyword is left to a later --resume; the rest of the list may well get through.
            lastCause = outcome.cause;
            shown->notice("tavrinel: \"" + text::SystemToUtf8(keyword.text) +
                          "\": still the verification page after every cool-down; "
                          "marked blocked" +
                          std::string(database ? ", --resume goes on from that page" : ""));
            blocked = true;
            continue;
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
    }
    const bool interrupted = environment.interrupt != nullptr && environment.interrupt->load();
    if (blocked) {
        status = kExitVerification;
    }
    if (interrupted) {
        // A stop is no success: the keyword under way is left to --resume.
        status = kExitInterrupted;
    }
    if (database && !storeFailure) {
        try {
            database->endRun(runId);
        } catch (const store::StoreError& error) {
            storeFailure = error.what();
        }
    }
    if (options.jsonLines && namesCauses && !storeFailure) {
        out << FormatStatusAsJson(
                   interrupted             ? frontend::kStatusStopped
                   : foreignNextPage       ? serp::EndCauseName(serp::EndCause::kForeignNextPage)
                   : !cannotResume.empty() ? frontend::kStatusCannotResume
                   : lastCause.cause == serp::EndCause::kNone ? frontend::kStatusOk
                                                              : serp::EndCauseName(lastCause.cause),
                   interrupted             ? std::string("Ctrl-C")
                   : !cannotResume.empty() ? cannotResume
                                           : lastCause.detail,
                   status)
            << "\n";
    }
    if (!options.saveCookies.empty()) {
        try {
            net::SaveCookieFile(options.saveCookies);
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
    if (!cookieHeaders.empty()) {
        // Given cookies go to the engine's hosts: that of the search and that of the pages.
        std::vector<std::string> hosts;
        for (const text::Text& url :
             {settings.run.searchUrlTemplate, settings.run.searchSiteRoot}) {
            text::Text host = serp::HostWithPort(url);
            host = host.substr(0, host.find(':'));
            if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
                hosts.push_back(host);
            }
        }
        for (const std::string& header : cookieHeaders) {
            net::AddCookieHeader(header, hosts);
        }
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
        return kExitUsage;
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
        return kExitExportFailed;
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
