#include "cli/command_line.h"

#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <sstream>

#include "cli/row_format.h"
#include "cli/terminal_view.h"
#include "collect/collection_run.h"
#include "collect/export_file.h"
#include "collect/page_count_text.h"
#include "collect/results_exporter.h"
#include "collect/run_end_cause.h"
#include "collect/start_stop.h"
#include "collect/ui_texts.h"
#include "sim/search_simulator.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

struct CollectOptions {
    std::string keyword;
    std::string pages = "10";
    std::string domainsFile;
    std::string rowsFile;
    std::string encoding = "gbk";
    bool jsonLines = false;
    bool quiet = false;
    int parallel = 1;
};

struct SharedOptions {
    std::string searchUrlTemplate;
    std::string searchSiteRoot;
    std::string profile;
    std::string userAgent;
    bool demo = false;
};

// The profile in force: the option, else TAVRINEL_PROFILE, else the default.
collect::Profile ResolveProfile(const SharedOptions& shared) {
    if (const auto chosen = collect::ProfileFromName(shared.profile)) {
        return *chosen;
    }
    return collect::SettingsFromEnvironment(collect::DefaultSettings()).profile;
}

// Exit status of a run that ended early, by its cause.
int ExitStatusFor(collect::EndCause cause) {
    switch (cause) {
        case collect::EndCause::kVerification:
            return kExitVerification;
        case collect::EndCause::kNetwork:
        case collect::EndCause::kHttp:
            return kExitNetwork;
        case collect::EndCause::kNone:  // an early end always has a cause; the old status
        case collect::EndCause::kNoResults:
        case collect::EndCause::kUnrecognised:
        case collect::EndCause::kNoPagerLink:
            return kExitNoPagerLink;
    }
    return kExitNoPagerLink;
}

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
    if (gInterrupted.exchange(true)) {
        collect::RemoveExportTemporaries();
        ::_exit(130);  // the second Ctrl-C ends the process at once
    }
}

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

// Settings in force: built-in, then the environment, then the options, then --demo.
collect::CollectionSettings ResolveSettings(const SharedOptions& shared,
                                            const sim::SearchSimulator* demo) {
    collect::CollectionSettings settings =
        collect::SettingsFromEnvironment(collect::DefaultSettings());
    if (!shared.searchUrlTemplate.empty()) {
        settings.searchUrlTemplate = text::Utf8ToSystem(shared.searchUrlTemplate);
    }
    if (!shared.searchSiteRoot.empty()) {
        settings.searchSiteRoot = text::Utf8ToSystem(shared.searchSiteRoot);
    }
    if (demo != nullptr) {
        settings = collect::SettingsFromUtf8(demo->searchUrlTemplate(), demo->siteRoot());
    }
    settings.profile = ResolveProfile(shared);
    settings.userAgent = shared.userAgent;
    return settings;
}

int RunCollect(const CollectOptions& options, collect::CollectionSettings settings,
               std::ostream& out, std::ostream& err, const CommandLineHooks& hooks) {
    settings.parallel = options.parallel;
    const std::atomic<bool>* stop = hooks.stopRequested;
    if (stop == nullptr && hooks.handleSignals) {
        gInterrupted = false;
        InstallInterruptHandler();
        stop = &gInterrupted;
    }
    CliOutputOptions output;
    output.jsonLines = options.jsonLines;
    output.quiet = options.quiet;
    output.progressOnTerminal = hooks.stderrIsTerminal;
    TerminalView view(out, err, output, stop);

    const text::Text keyword = text::Utf8ToSystem(options.keyword);
    const text::Text pageCount = collect::NormalizePageCountText(options.pages);
    switch (collect::DecideStartStop(keyword, pageCount, collect::ui::StartCaption(), false)) {
        case collect::StartStopAction::kAskForKeyword:
            view.showMessage(collect::ui::EnterKeywordMessage(),
                             collect::MessageIcon::kInformation);
            return kExitUsage;
        case collect::StartStopAction::kAskForPageCount:
            view.showMessage(collect::ui::EnterPageCountMessage(),
                             collect::MessageIcon::kInformation);
            return kExitUsage;
        default:
            break;
    }
    view.setInputs(keyword, pageCount);
    view.setStartButtonCaption(collect::ui::StopCaption());
    collect::CollectionRun run(view, view.results(), settings);
    const collect::RunEnd end = run.run();
    view.finishProgress();
    const collect::RunEndCause cause =
        end == collect::RunEnd::kNoPagerLink ? run.endCause() : collect::RunEndCause{};
    const bool legacy = settings.profile == collect::Profile::kClassic;
    // The legacy profile's exit status and output stay exactly as they always were; its cause
    // is left to the run's endCause().
    const bool foreignNextPage = end == collect::RunEnd::kForeignNextPage;
    const int runStatus = foreignNextPage                        ? kExitNoPagerLink
                          : end != collect::RunEnd::kNoPagerLink ? kExitOk
                          : legacy                               ? kExitNoPagerLink
                                                                 : ExitStatusFor(cause.cause);
    if (!legacy && cause.cause != collect::EndCause::kNone) {
        err << "tavrinel: " << collect::EndCauseName(cause.cause);
        if (!cause.detail.empty()) {
            err << ": " << TerminalSafeText(cause.detail);
        }
        err << "\n";
    }
    if (options.jsonLines && !legacy) {
        out << FormatStatusAsJson(foreignNextPage ? std::string_view("foreign-next-page")
                                  : cause.cause == collect::EndCause::kNone
                                      ? std::string_view("ok")
                                      : collect::EndCauseName(cause.cause),
                                  cause.detail, runStatus)
            << "\n";
    }

    const auto encoding = options.encoding == "utf-8" ? collect::ExportEncoding::kUtf8
                                                      : collect::ExportEncoding::kSystem;
    bool exportsWritten = true;
    for (const auto& [file, mode] : {std::pair{options.domainsFile, collect::ExportMode::kDomains},
                                     std::pair{options.rowsFile, collect::ExportMode::kFullRows}}) {
        if (!file.empty()) {
            view.setNextExportFile(file);
            exportsWritten = collect::ResultsExporter::run(view.results(), view, mode, encoding) &&
                             exportsWritten;
        }
    }
    if (!exportsWritten) {
        return kExitExportFailed;
    }
    return runStatus;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineHooks& hooks) {
    CLI::App app("Tavrinel harvests web sites from the Baidu web search.", "tavrinel");
    app.set_version_flag("--version", "tavrinel " TAVRINEL_VERSION);
    app.footer(
        "Without a subcommand the window opens.\n"
        "Profiles: 'current' (the default) reads today's result pages with an HTML parser and\n"
        "asks like a current desktop browser; 'classic' keeps the legacy markers and the old\n"
        "HTTP/1.0 requests, for the engine's pages of old and for scripts that rely on them.\n"
        "Exit statuses of collect: 0 done, 1 export failed, 2 usage, 3 no results or an\n"
        "unrecognised page, 4 the engine's security verification, 5 a network failure or HTTP\n"
        "error; current names the cause on standard error and in a last --jsonl line. In\n"
        "classic every early end (a page without pager link) exits 3, as it always did.\n"
        "Environment: TAVRINEL_SEARCH_URL_TEMPLATE, TAVRINEL_SEARCH_SITE_ROOT (UTF-8),\n"
        "TAVRINEL_PROFILE (classic or current).");

    SharedOptions shared;
    const auto addShared = [&shared](CLI::App& target) {
        target.add_option("--template", shared.searchUrlTemplate,
                          "Search URL with {关键字} where the encoded keyword goes");
        target.add_option("--site-root", shared.searchSiteRoot,
                          "Scheme and host that next-page links are appended to");
        target.add_flag("--demo", shared.demo,
                        "Search a simulated engine on loopback instead of the real one");
        target
            .add_option("--profile", shared.profile,
                        "current (default): today's pages, browser-like requests; "
                        "classic: the legacy markers and requests")
            ->check(CLI::IsMember({"classic", "current"}));
        target.add_option("--user-agent", shared.userAgent,
                          "User-Agent of page and link requests, in either profile");
    };
    addShared(app);

    CollectOptions options;
    CLI::App* collectCommand =
        app.add_subcommand("collect", "Collect result rows on the command line");
    collectCommand->add_option("KEYWORD", options.keyword, "The search keyword")->required();
    collectCommand->add_option("--pages", options.pages, "Number of result pages (default 10)");
    collectCommand->add_option("--domains", options.domainsFile,
                               "Write the distinct domains to FILE at the end");
    collectCommand->add_option("--rows", options.rowsFile,
                               "Write the distinct title/address/domain rows to FILE at the end");
    collectCommand->add_option("--encoding", options.encoding, "Encoding of the export files")
        ->check(CLI::IsMember({"gbk", "utf-8"}));
    collectCommand->add_flag("--jsonl", options.jsonLines, "Rows as JSON objects, one per line");
    collectCommand->add_flag("--quiet", options.quiet, "No progress display, no page counter");
    collectCommand
        ->add_option("--parallel", options.parallel,
                     "Link requests of a page in flight at once, 1 to 16 (default 1)")
        ->check(CLI::Range(1, 16));
    addShared(*collectCommand);

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        std::ostringstream helpOut;
        std::ostringstream errorOut;
        const int status = app.exit(error, helpOut, errorOut);
        out << helpOut.str();
        err << TerminalSafeText(errorOut.str());
        return status == 0 ? kExitOk : kExitUsage;
    }

    std::unique_ptr<sim::SearchSimulator> demo;
    if (shared.demo) {
        sim::SimulatorOptions demoOptions;
        demoOptions.layout = ResolveProfile(shared) == collect::Profile::kClassic
                                 ? sim::PageLayout::kClassic
                                 : sim::PageLayout::kCurrent;
        demo = std::make_unique<sim::SearchSimulator>(demoOptions);
        demo->start();
    }
    const collect::CollectionSettings settings = ResolveSettings(shared, demo.get());

    if (collectCommand->parsed()) {
        return RunCollect(options, settings, out, err, hooks);
    }
    if (!hooks.openWindow) {
        err << "This build has no window; use: tavrinel collect KEYWORD\n";
        return kExitUsage;
    }
    return hooks.openWindow(settings);
}

}  // namespace tavrinel::cli
