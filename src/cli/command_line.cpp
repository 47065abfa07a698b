#include "cli/command_line.h"

#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/harvest.h"
#include "cli/row_format.h"
#include "cli/terminal_view.h"
#include "export/export_file.h"
#include "frontend/page_count_text.h"
#include "frontend/results_exporter.h"
#include "frontend/start_stop.h"
#include "frontend/ui_texts.h"
#include "net/network_settings.h"
#include "run/keyword_run.h"
#include "run/random_delay_pacer.h"
#include "serp/page_cause.h"
#include "settings/settings_in_force.h"
#include "sim/search_simulator.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

struct SharedOptions {
    std::string searchUrlTemplate;
    std::string searchSiteRoot;
    std::string profile;
    std::string userAgent;
    bool demo = false;
};

// Exit status of a run that ended early, by its cause.

std::atomic<bool> gInterrupted{false};
// What the first Ctrl-C says, made before the handler is installed: a handler may only write.
std::string gStoppingLine;

extern "C" void OnInterrupt(int) {
    if (gInterrupted.exchange(true)) {
        exports::RemoveExportTemporaries();
        ::_exit(kExitInterrupted);  // the second Ctrl-C ends the process at once
    }
    if (!gStoppingLine.empty()) {
        [[maybe_unused]] const auto written =
            ::write(STDERR_FILENO, gStoppingLine.data(), gStoppingLine.size());
    }
}

// quiet: say nothing; overLine: the line is drawn over a progress display, which it clears.
void InstallInterruptHandler(bool quiet, bool overLine) {
    gStoppingLine =
        quiet ? std::string()
              : std::string(overLine ? "\r\033[K" : "") +
                    "tavrinel: stopping after the page under way; Ctrl-C again ends at once\n";
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

// The settings as the command line gives them: the shared options and, for collect, its own.
settings::GivenSettings GivenOnTheCommandLine(const SharedOptions& shared,
                                              const HarvestOptions& options,
                                              const sim::SearchSimulator* demo) {
    settings::GivenSettings given;
    given.searchUrlTemplate = shared.searchUrlTemplate;
    given.searchSiteRoot = shared.searchSiteRoot;
    given.profile = shared.profile;
    given.userAgent = shared.userAgent;
    given.delay = options.delay;
    given.cooldown = options.cooldown;
    given.retries = options.retries;
    given.proxy = options.proxy;
    given.cookieFile = options.cookieFile;
    given.database = options.database;
    given.databaseSync = options.databaseSync;
    given.parallel = options.parallel;
    if (demo != nullptr) {
        given.demoEngine = {demo->searchUrlTemplate(), demo->siteRoot()};
    }
    return given;
}

int RunCollect(const HarvestOptions& options, const settings::SettingsInForce& settings,
               std::ostream& out, std::ostream& err, const CommandLineHooks& hooks) {
    const std::atomic<bool>* stop = hooks.stopRequested;
    if (stop == nullptr && hooks.handleSignals) {
        gInterrupted = false;
        InstallInterruptHandler(options.quiet, hooks.stderrIsTerminal);
        stop = &gInterrupted;
    }
    HarvestEnvironment environment;
    environment.interrupt = stop;
    environment.stderrIsTerminal = hooks.stderrIsTerminal;
    return RunHarvest(options, settings, environment, out, err);
}

// The settings file the hooks ask for: nullopt when none is read or it does not exist.
std::optional<settings::FileSettings> ReadSettingsFile(const CommandLineHooks& hooks,
                                                       std::ostream& err) {
    if (!hooks.readSettingsFile) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> path =
        hooks.settingsFile ? hooks.settingsFile : settings::DefaultSettingsFilePath();
    const auto warn = [&err](const std::string& warning) {
        err << "tavrinel: warning: " << TerminalSafeText(warning) << '\n';
    };
    return path ? settings::LoadSettingsFile(*path, warn) : std::nullopt;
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
        "6: the results database could not be written during the run.\n"
        "Settings file: $XDG_CONFIG_HOME/tavrinel/tavrinel.toml (options override it).\n"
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

    HarvestOptions options;
    CLI::App* collectCommand =
        app.add_subcommand("collect", "Collect result rows on the command line");
    collectCommand->add_option("KEYWORD", options.keywords,
                               "Search keywords; each runs with the same page count");
    collectCommand->add_option("--keywords", options.keywordsFile,
                               "Read keywords from FILE, one a line (UTF-8 or GB18030; - for "
                               "standard input)");
    collectCommand->add_option("--pages", options.pages,
                               "Number of result pages of each keyword (default 10)");
    collectCommand->add_option("--domains", options.domainsFile,
                               "Write the distinct domains to FILE at the end");
    collectCommand->add_option("--rows", options.rowsFile,
                               "Write the distinct title/address/domain rows to FILE at the end");
    collectCommand->add_option("--encoding", options.encoding, "Encoding of the export files")
        ->check(CLI::IsMember({"gbk", "utf-8"}));
    collectCommand->add_flag("--jsonl", options.jsonLines, "Rows as JSON objects, one per line");
    collectCommand->add_flag("--quiet", options.quiet, "No progress display, no page counter");
    collectCommand->add_flag("--keyword-column", options.keywordColumn,
                             "Start each row with its keyword (always with several keywords)");
    collectCommand->add_option("--db", options.database,
                               "Record every page into the results database FILE (SQLite)");
    collectCommand
        ->add_option("--db-sync", options.databaseSync,
                     "full: every page on disk before the next (survives a power loss; "
                     "default); normal: faster, a power loss may lose the last pages")
        ->check(CLI::IsMember({"full", "normal"}));
    collectCommand->add_flag("--resume", options.resume,
                             "Go on with every unfinished keyword of the database");
    collectCommand->add_option("--delay", options.delay,
                               "Wait MIN[-MAX] seconds before each request to the engine "
                               "(default 0 for one keyword, 2-5 for a list)");
    collectCommand->add_option("--cooldown", options.cooldown,
                               "Seconds to wait when the engine asks for verification, doubling "
                               "each time (default 600)");
    collectCommand->add_option("--retries", options.retries,
                               "Cool-downs before a keyword counts as blocked (default 3)");
    collectCommand->add_option("--proxy", options.proxy,
                               "Send every request through this proxy (http, https, socks5h; "
                               "user and password may be in the URL)");
    collectCommand->add_option("--cookie", options.cookies,
                               "Cookies \"k=v; k2=v2\" for the engine, before the first request");
    collectCommand->add_option("--cookie-file", options.cookieFile,
                               "Load cookies from a cookies.txt file before the first request");
    collectCommand->add_option("--save-cookies", options.saveCookies,
                               "Write the cookies to a cookies.txt file at the end");
    collectCommand
        ->add_option("--parallel", options.parallel,
                     "Link requests of a page in flight at once, 1 to 16 (default 1)")
        ->check(CLI::Range(1, 16));
    addShared(*collectCommand);

    DatabaseExportOptions exportOptions;
    CLI::App* exportCommand =
        app.add_subcommand("export", "Export the rows of one or several results databases");
    exportCommand->add_option("--db", exportOptions.databases, "A results database (repeatable)")
        ->required();
    exportCommand->add_option("--domains", exportOptions.domainsFile,
                              "Write the distinct domains to OUT");
    exportCommand->add_option("--rows", exportOptions.rowsFile,
                              "Write the distinct title/address/domain rows to OUT");
    exportCommand->add_option("--encoding", exportOptions.encoding, "Encoding of OUT")
        ->check(CLI::IsMember({"gbk", "utf-8"}));
    exportCommand->add_option("--keyword", exportOptions.keyword, "Only this keyword's rows");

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

    if (exportCommand->parsed()) {
        return RunDatabaseExport(exportOptions, out, err);
    }
    std::optional<settings::FileSettings> fileSettings;
    try {
        fileSettings = ReadSettingsFile(hooks, err);
    } catch (const settings::SettingsFileError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }
    const settings::FileSettings* file = fileSettings ? &*fileSettings : nullptr;

    // The window has none of collect's own options: their settings come from the file.
    const HarvestOptions& given = collectCommand->parsed() ? options : HarvestOptions{};
    const settings::EnvironmentSettings environment = settings::EnvironmentSettings::FromProcess();
    settings::SettingsInForce settings;
    std::unique_ptr<sim::SearchSimulator> demo;
    try {
        settings = settings::ResolveSettings(GivenOnTheCommandLine(shared, given, nullptr),
                                             environment, file);
        if (shared.demo) {
            // The demo serves the layout of the profile in force, wherever that was chosen.
            sim::SimulatorOptions demoOptions;
            demoOptions.layout = settings.run.profile == serp::Profile::kClassic
                                     ? sim::PageLayout::kClassic
                                     : sim::PageLayout::kCurrent;
            demo = std::make_unique<sim::SearchSimulator>(demoOptions);
            demo->start();
            settings = settings::ResolveSettings(GivenOnTheCommandLine(shared, given, demo.get()),
                                                 environment, file);
        }
    } catch (const settings::SettingsError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }

    if (collectCommand->parsed()) {
        return RunCollect(options, settings, out, err, hooks);
    }
    if (!hooks.openWindow) {
        err << "This build has no window; use: tavrinel collect KEYWORD\n";
        return kExitUsage;
    }
    // The window asks as a harvest does: parallel, delay, proxy and cookies in force.
    if (settings.delay && settings.delay->maxSeconds > 0) {
        settings.run.pacer = std::make_shared<run::RandomDelayPacer>(*settings.delay);
    }
    try {
        SetUpNetwork(settings, {});
    } catch (const net::NetworkSettingsError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }
    return hooks.openWindow(settings);
}

}  // namespace tavrinel::cli
