/*
 * Parses the tavrinel command line with CLI11 and runs the command it names. Option values land in
 * per-command structs that are bound when the options are registered. After parsing, help, export,
 * merge and status run straight from those structs, while settings, collect and the no-command
 * window first read the settings file and resolve it together with the environment and the given
 * options. With --demo a loopback search simulator is started and the settings are resolved a
 * second time to point at it. Parse failures give exit status 2 with a guess at the mistyped word,
 * and collect can install a SIGINT handler that stops after the first press and ends the process
 * on the second.
 */
#include "cli/command_line.h"

#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/harvest.h"
#include "cli/merge_command.h"
#include "cli/row_format.h"
#include "cli/settings_report.h"
#include "cli/status.h"
#include "cli/terminal_view.h"
#include "export/export_file.h"
#include "frontend/page_count_text.h"
#include "frontend/results_exporter.h"
#include "frontend/start_stop.h"
#include "frontend/ui_texts.h"
#include "net/network_settings.h"
#include "run/keyword_run.h"
#include "serp/page_cause.h"
#include "settings/settings_in_force.h"
#include "sim/search_simulator.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

// addShared binds these same fields on the top level and on collect and settings, so a shared
// option counts whether it comes before or after the command name.
struct SharedOptions {
    std::string searchUrlTemplate;
    std::string searchSiteRoot;
    std::string profile;
    std::string userAgent;
    bool demo = false;
    std::string config;  // the settings file to read instead of the usual one
    bool noConfig = false;
};

// Set by the first SIGINT. collect uses it as its stop flag when the hooks give none.
std::atomic<bool> gInterrupted{false};
// What the first Ctrl-C says, made before the handler is installed: a handler may only write.
std::string gStoppingLine;

extern "C" void OnInterrupt(int) {
    // exchange reads and sets the flag in one atomic step, so only the first call sees false and
    // just writes the notice. Every later call removes the export temporaries and ends with _exit,
    // which skips destructors and atexit handlers.
    if (gInterrupted.exchange(true)) {
        exports::RemoveExportTemporaries();
        ::_exit(kExitInterrupted);  // the second Ctrl-C ends the process at once
    }
    // With quiet the notice is empty and nothing is written. The result of write is ignored
    // because a handler has no way to report a failure.
    if (!gStoppingLine.empty()) {
        [[maybe_unused]] const auto written =
            ::write(STDERR_FILENO, gStoppingLine.data(), gStoppingLine.size());
    }
}

// quiet: say nothing; overLine: the line is drawn over a progress display, which it clears.
void InstallInterruptHandler(bool quiet, bool overLine) {
    // overLine prefixes a carriage return and the erase-to-end-of-line sequence, so the notice
    // replaces the progress line instead of following it.
    gStoppingLine =
        quiet ? std::string()
              : std::string(overLine ? "\r\033[K" : "") +
                    "tavrinel: stopping after the page under way; Ctrl-C again ends at once\n";
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // No other signals are blocked while the handler runs. SA_RESTART makes system calls that the
    // signal interrupts resume instead of failing with EINTR.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

// The settings as the command line gives them: the shared options and, for collect, its own.
settings::GivenSettings GivenOnTheCommandLine(const SharedOptions& shared,
                                              const HarvestOptions& options,
                                              const sim::SearchSimulator* demo) {
    // Only the shared options and the harvest settings are copied; collect's keywords, pages and
    // exports are not settings. demoEngine is filled only when a simulator is running, with its
    // template and site root.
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
    given.noDatabase = options.noDatabase;
    given.databaseSync = options.databaseSync;
    given.parallel = options.parallel;
    given.perPage = options.perPage;
    given.timeRange = options.timeRange;
    given.site = options.site;
    given.splitTime = options.splitTime;
    if (demo != nullptr) {
        given.demoEngine = {demo->searchUrlTemplate(), demo->siteRoot()};
    }
    return given;
}

int RunCollect(const HarvestOptions& options, const settings::SettingsInForce& settings,
               std::ostream& out, std::ostream& err, const CommandLineHooks& hooks) {
    // A stop flag from the hooks wins. Otherwise, when the hooks allow signal handling, the global
    // flag is cleared so that a stop from an earlier call in the same process cannot end this run
    // at once, and then the handler is installed. With neither, interrupt stays null.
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

// Where the settings file is read from: the file --config names, none with --no-config, else
// the one the hooks ask for.
std::optional<std::filesystem::path> SettingsFilePlace(const CommandLineHooks& hooks,
                                                       const SharedOptions& shared) {
    // --no-config is checked first, so when both are given nothing is read.
    if (shared.noConfig) {
        return std::nullopt;
    }
    if (!shared.config.empty()) {
        return std::filesystem::path(shared.config);
    }
    if (!hooks.readSettingsFile) {
        return std::nullopt;
    }
    return hooks.settingsFile ? hooks.settingsFile : settings::DefaultSettingsFilePath();
}

// The settings file in force: the one --config names (which must exist), none with --no-config,
// else the one the hooks ask for; nullopt when none is read or the usual one does not exist.
std::optional<settings::FileSettings> ReadSettingsFile(const CommandLineHooks& hooks,
                                                       const SharedOptions& shared,
                                                       std::ostream& err) {
    // Warnings from loading are printed and loading goes on; the text passes through
    // TerminalSafeText before it reaches the terminal.
    const auto warn = [&err](const std::string& warning) {
        err << "tavrinel: warning: " << TerminalSafeText(warning) << '\n';
    };
    if (shared.noConfig) {
        return std::nullopt;
    }
    // A file named by --config has to load: a nullopt here becomes SettingsFileError, which
    // RunCommandLine turns into exit 2. A missing default file only means no file.
    if (!shared.config.empty()) {
        std::optional<settings::FileSettings> named =
            settings::LoadSettingsFile(shared.config, warn);
        if (!named) {
            throw settings::SettingsFileError("--config " + shared.config + ": no such file");
        }
        return named;
    }
    const std::optional<std::filesystem::path> path = SettingsFilePlace(hooks, shared);
    return path ? settings::LoadSettingsFile(*path, warn) : std::nullopt;
}

// Columns a UTF-8 text takes on a terminal: two for the wide characters of East Asian text
// (U+2E80 to U+D7FF, the fullwidth forms, and beyond the BMP), one for the others.
std::size_t DisplayWidth(std::string_view utf8) {
    // Only the lead byte, and for E2 and EF the second byte, decide the width; continuation bytes
    // are skipped by the length taken from the lead. Example: 页 is E9 A1 B5, a three-byte sequence
    // with its lead in E3..ED, so it counts 2; the middle dot C2 B7 counts 1.
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const auto second = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0;
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const bool wide = (lead == 0xE2 && second >= 0xBA) || (lead >= 0xE3 && lead <= 0xED) ||
                          (lead == 0xEF && (second == 0xBC || second == 0xBD)) || length == 4;
        width += wide ? 2 : 1;
        at += length;
    }
    return width;
}

// Help text within columns: a longer line breaks between words, its continuation indented to
// where the line's description begins (after the option's name and value), or not at all.
std::string WrapHelp(std::string_view help, std::size_t columns = 80) {
    // Works line by line on the help split at newlines, and copies a line that fits in columns
    // display columns unchanged.
    std::string wrapped;
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        std::string_view line = help.substr(start, end - start);
        start = end + 1;
        if (DisplayWidth(line) <= columns) {
            wrapped.append(line).push_back('\n');
            continue;
        }
        // A description on a line of its own keeps its indentation.
        const std::size_t text = line.find_first_not_of(' ');
        // indent starts at the line's own leading spaces, or 0 when there are fewer than two. If
        // two spaces follow the text, it moves to the first character after that gap, which is the
        // description column. Example: in "  --delay SECONDS   Wait MIN..." the indent is the
        // column of "Wait".
        std::size_t indent = text >= 2 ? text : 0;
        if (const std::size_t gap = line.find("  ", text); gap != std::string_view::npos) {
            indent = line.find_first_not_of(' ', gap);
        }
        // With no description column, or one past half the width, continuation lines start at
        // column 0 so they keep enough room.
        if (indent == std::string_view::npos || indent > columns / 2) {
            indent = 0;
        }
        std::string current;
        // Each piece runs from a space up to the next one and carries its leading space, so
        // joining the pieces rebuilds the line exactly.
        for (std::size_t word = 0; word < line.size();) {
            const std::size_t next = std::min(line.find(' ', word + 1), line.size());
            const std::string_view piece = line.substr(word, next - word);
            // A piece that would overflow starts a new line. If the current line is still only
            // indentation, the piece is appended anyway, so a word wider than the room stays whole
            // on an overlong line.
            if (!current.empty() && DisplayWidth(current) + DisplayWidth(piece) > columns &&
                current.find_first_not_of(' ') != std::string::npos) {
                wrapped.append(current).push_back('\n');
                current.assign(indent, ' ');
                // The moved piece loses its leading spaces so the continuation starts exactly at
                // indent.
                current.append(piece.substr(piece.find_first_not_of(' ') == std::string_view::npos
                                                ? piece.size()
                                                : piece.find_first_not_of(' ')));
            } else {
                current.append(piece);
            }
            word = next;
        }
        wrapped.append(current).push_back('\n');
    }
    // Each line was given a newline. The last one is removed when the input did not end with one,
    // so the output ends as the input did.
    if (!help.empty() && help.back() != '\n' && !wrapped.empty()) {
        wrapped.pop_back();
    }
    return wrapped;
}

// How far apart two words are: insertions, deletions, substitutions and swaps of neighbours.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment distance over bytes, computed in a full (a+1) by (b+1) table, where
    // swapping two neighbours costs one. Example: --dealy against --delay gives 1, for one swap.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // The swap case applies only where the two characters appear crossed, and it reuses
            // the value two rows and two columns back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The option or command a mistyped word most likely meant, if one is close enough.
std::optional<std::string> ClosestName(const CLI::App& app, std::string_view typed) {
    std::vector<std::string> names;
    // get_subcommands() lists the commands that were parsed. Since at most one is allowed, command
    // ends as that one or stays the top level.
    const CLI::App* command = &app;
    for (const CLI::App* sub : app.get_subcommands()) {
        command = sub;  // the command in use: its options and the shared ones
    }
    // With no command parsed, both scopes are the top level and its names appear twice. The
    // duplicates cannot change the choice, because a tie only wins with a strictly smaller name.
    for (const CLI::App* scope : {&app, command}) {
        for (const CLI::Option* option : scope->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                names.push_back("--" + name);
            }
        }
    }
    // Command names are offered only when no command was parsed.
    if (command == &app) {
        for (const CLI::App* sub : app.get_subcommands({})) {
            names.push_back(sub->get_name());
        }
    }
    // Anything from '=' on is dropped, so --pagse=3 is compared as --pagse.
    const std::string_view word = typed.substr(0, typed.find('='));
    std::optional<std::string> best;
    // Starting at 3 with a strict comparison accepts distances 0 to 2. An equal distance goes to
    // the alphabetically smaller name, so the guess does not depend on registration order.
    std::size_t bestDistance = 3;  // at most two edits away
    for (const std::string& name : names) {
        const std::size_t distance = EditDistance(word, name);
        if (distance < bestDistance || (distance == bestDistance && best && name < *best)) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

// The lines a usage error writes, each starting with "tavrinel:": CLI11's words, a guess at
// what a mistyped option or command meant, and where to read more.
std::string UsageErrorLines(const CLI::App& app, const CLI::ParseError& error) {
    std::string lines = "tavrinel: " + std::string(error.what()) + "\n";
    // Only an ExtrasError, for arguments no option took, gets a guess. The leftovers come from the
    // top level and from the parsed command.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        std::vector<std::string> extras = app.remaining();
        for (const CLI::App* sub : app.get_subcommands()) {
            const std::vector<std::string> own = sub->remaining();
            extras.insert(extras.end(), own.begin(), own.end());
        }
        // At most one guess is printed: the first leftover whose closest name agrees with it on
        // starting with a dash. So a stray keyword is never matched to an option, nor an option to
        // a command.
        for (const std::string& arg : extras) {
            if (const std::optional<std::string> meant = ClosestName(app, arg);
                meant && arg.starts_with("-") == meant->starts_with("-")) {
                lines += "tavrinel: did you mean " + *meant + "?\n";
                break;
            }
        }
    }
    std::string command;
    // With a command parsed, the pointer names that command's help, as in "see tavrinel help
    // collect".
    for (const CLI::App* sub : app.get_subcommands()) {
        command = " " + sub->get_name();
    }
    lines += "tavrinel: see tavrinel help" + command + "\n";
    return lines;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineHooks& hooks) {
    // TAVRINEL_VERSION is a macro joined to the literal at compile time. The column width sets
    // where CLI11's help puts the descriptions, and WrapHelp then uses that as its continuation
    // indent.
    CLI::App app("Tavrinel harvests web sites from the Baidu web search.", "tavrinel");
    app.set_version_flag("-V,--version", "tavrinel " TAVRINEL_VERSION);
    app.get_formatter()->column_width(34);
    // One command at a time: a command's name after another is that one's argument.
    app.require_subcommand(0, 1);
    app.footer(
        "Without a command the window opens.\n"
        "Profiles: current (the default) reads today's result pages and asks as a desktop\n"
        "browser; classic keeps the legacy markers and HTTP/1.0 requests.\n"
        "Exit statuses:\n"
        "  0    done (the pages asked for, the engine's last page)\n"
        "  1    an export could not be written\n"
        "  2    usage: an option, a keyword list or a file that cannot be used\n"
        "  3    no results, an unrecognised page or a next page away from the site\n"
        "       (classic: every early end)\n"
        "  4    the engine's security verification, after every cool-down\n"
        "  5    a network failure or an HTTP error\n"
        "  6    the results database could not be written during the run\n"
        "  130  stopped by Ctrl-C; --resume goes on\n"
        "Settings file: $XDG_CONFIG_HOME/tavrinel/tavrinel.toml (tavrinel.toml(5));\n"
        "options override the environment, which overrides the file.\n"
        "Environment: TAVRINEL_SEARCH_URL_TEMPLATE, TAVRINEL_SEARCH_SITE_ROOT (UTF-8),\n"
        "TAVRINEL_PROFILE (classic or current).");

    SharedOptions shared;
    // Where the settings file is; every command takes these.
    const auto addConfig = [&shared](CLI::App& target) {
        target.add_option("--config", shared.config, "Read the settings from FILE")
            ->type_name("FILE");
        target.add_flag("--no-config", shared.noConfig, "Read no settings file");
    };
    const auto addShared = [&shared, &addConfig](CLI::App& target) {
        target
            .add_option("--template", shared.searchUrlTemplate,
                        "Search URL; {关键字} is where the keyword goes")
            ->type_name("URL");
        target
            .add_option("--site-root", shared.searchSiteRoot,
                        "Scheme and host that next-page links are appended to")
            ->type_name("URL");
        target.add_flag("--demo", shared.demo, "Search a simulated engine on loopback");
        target
            .add_option("--profile", shared.profile,
                        "current (default): today's pages; classic: the legacy way")
            ->type_name("NAME")
            ->check(CLI::IsMember({"classic", "current"}));
        target.add_option("--user-agent", shared.userAgent, "User-Agent of every request")
            ->type_name("TEXT");
        addConfig(target);
    };
    // Registered on the top level so the shared options also apply with no command, when the
    // window opens.
    addShared(app);

    HarvestOptions options;
    // The settings a harvest takes, which the settings file can hold too.
    const auto addSettingOptions = [&options](CLI::App& target) {
        target
            .add_option("--db", options.database,
                        "Record every page into the results database: an SQLite FILE, or a "
                        "postgresql:// URL that several workers share")
            ->type_name("FILE|URL");
        target.add_flag("--no-db", options.noDatabase, "Record nothing, whatever the file says");
        target
            .add_option("--db-sync", options.databaseSync,
                        "full (default): each page on disk before the next; normal: faster, "
                        "a power loss may lose the last pages")
            ->type_name("MODE")
            ->check(CLI::IsMember({"full", "normal"}));
        target
            .add_option("--delay", options.delay,
                        "Wait MIN[-MAX] seconds between the requests of each identity "
                        "(default 0 for one keyword, 2-5 for a list)")
            ->type_name("SECONDS");
        target
            .add_option("--cooldown", options.cooldown,
                        "Set an identity aside after a verification page, doubling each "
                        "time up to an hour (default 300)")
            ->type_name("SECONDS");
        target
            .add_option("--retries", options.retries,
                        "Verification pages in a row a keyword asks again before it counts as "
                        "blocked (default 3)")
            ->type_name("N");
        target
            .add_option("--proxy", options.proxy,
                        "Send every request through this proxy (http, https, socks5h)")
            ->type_name("URL");
        target
            .add_option("--cookie-file", options.cookieFile,
                        "Load cookies from a cookies.txt file first")
            ->type_name("FILE");
        // Range and IsMember checks fail during parsing, so a bad value ends with exit 2 before
        // any settings are read.
        target
            .add_option("--parallel", options.parallel,
                        "Link requests of a page at once, 1 to 16 (default 1)")
            ->type_name("N")
            ->check(CLI::Range(1, 16));
        target.add_option("--per-page", options.perPage, "Results a page: 10, 20 or 50")
            ->type_name("N");
        target
            .add_option("--time-range", options.timeRange,
                        "Only results dated FROM..TO (YYYY-MM-DD, inclusive, Beijing time)")
            ->type_name("FROM..TO");
        target.add_option("--site", options.site, "Only results of this domain")
            ->type_name("DOMAIN");
        target
            .add_option("--split-time", options.splitTime,
                        "Past the engine's cap, ask again in windows of DAYS days")
            ->type_name("DAYS");
    };

    // collect's own options and its setting options write into options, which both settings
    // resolution and RunCollect read.
    CLI::App* collectCommand =
        app.add_subcommand("collect", "Collect result rows on the command line");
    collectCommand->add_option("KEYWORD", options.keywords,
                               "Search keywords; each runs with the same page count");
    collectCommand
        ->add_option("--keywords", options.keywordsFile,
                     "Read keywords from FILE, one a line (UTF-8 or GB18030; - for standard "
                     "input)")
        ->type_name("FILE");
    collectCommand
        ->add_option("--pages", options.pages, "Result pages of each keyword (default 10)")
        ->type_name("N");
    collectCommand
        ->add_option("--domains", options.domainsFile,
                     "Write the distinct domains to FILE at the end (- for standard output)")
        ->type_name("FILE");
    collectCommand
        ->add_option("--rows", options.rowsFile,
                     "Write the distinct rows to FILE at the end (- for standard output)")
        ->type_name("FILE");
    collectCommand
        ->add_option("--encoding", options.encoding, "gbk (default) or utf-8: of the exports")
        ->type_name("NAME")
        ->check(CLI::IsMember({"gbk", "utf-8"}));
    collectCommand->add_flag("--jsonl", options.jsonLines, "Rows as JSON objects, one per line");
    collectCommand->add_flag("-q,--quiet", options.quiet, "No progress display, no page counter");
    collectCommand->add_flag("--keyword-column", options.keywordColumn,
                             "Start each row with its keyword (always with several)");
    collectCommand->add_flag("--resume", options.resume,
                             "Go on with every unfinished keyword of the database");
    collectCommand
        ->add_option("--cookie", options.cookies,
                     "Cookies for the engine, before the first request")
        ->type_name("\"K=V; K2=V2\"");
    collectCommand
        ->add_option("--save-cookies", options.saveCookies,
                     "Write the cookies to a cookies.txt file at the end; with several "
                     "identities, one file each in this folder")
        ->type_name("FILE|DIR");
    collectCommand
        ->add_option("--proxies", options.proxiesFile,
                     "Identities, one a line: a proxy URL, direct or source:ADDRESS")
        ->type_name("FILE");
    collectCommand
        ->add_option("--max-wait", options.maxWait,
                     "End (exit 4) rather than wait longer for an identity to come back")
        ->type_name("SECONDS");
    collectCommand
        ->add_option("--db-wait", options.dbWait,
                     "How long to wait for a lost database server before ending (exit 6); "
                     "default 120")
        ->type_name("SECONDS");
    addSettingOptions(*collectCommand);
    addShared(*collectCommand);

    // export, merge and status take only the config options besides their own, and they return
    // before any settings are resolved.
    DatabaseExportOptions exportOptions;
    CLI::App* exportCommand =
        app.add_subcommand("export", "Export the rows of one or several results databases");
    exportCommand
        ->add_option("--db", exportOptions.databases,
                     "A results database, a file or a postgresql:// URL (repeatable: merged)")
        ->type_name("FILE|URL")
        ->required();
    exportCommand
        ->add_option("--domains", exportOptions.domainsFile,
                     "Write the distinct domains to FILE (- for standard output)")
        ->type_name("FILE");
    exportCommand
        ->add_option("--rows", exportOptions.rowsFile,
                     "Write the distinct rows to FILE (- for standard output)")
        ->type_name("FILE");
    exportCommand->add_option("--encoding", exportOptions.encoding, "gbk (default) or utf-8")
        ->type_name("NAME")
        ->check(CLI::IsMember({"gbk", "utf-8"}));
    exportCommand
        ->add_option("--format", exportOptions.format,
                     "text (default): TAB-separated; csv: RFC 4180 with a header row")
        ->type_name("NAME")
        ->check(CLI::IsMember({"text", "csv"}));
    exportCommand->add_option("--keyword", exportOptions.keyword, "Only this keyword's rows")
        ->type_name("TEXT");
    addConfig(*exportCommand);

    MergeOptions mergeOptions;
    CLI::App* mergeCommand = app.add_subcommand(
        "merge", "Load harvests (keywords, progress, rows) into a shared PostgreSQL database");
    mergeCommand
        ->add_option("--into", mergeOptions.into, "The shared database: a postgresql:// URL")
        ->type_name("URL")
        ->required();
    // A positional list: every argument no option took becomes a source database.
    mergeCommand->add_option("databases", mergeOptions.sources, "Results databases to load")
        ->type_name("FILE")
        ->required();
    addConfig(*mergeCommand);

    StatusOptions statusOptions;
    CLI::App* statusCommand = app.add_subcommand(
        "status", "Show each keyword of a results database: state, pages, rows, domains");
    statusCommand
        ->add_option("--db", statusOptions.database,
                     "The results database, a file or a postgresql:// URL")
        ->type_name("FILE|URL")
        ->required();
    statusCommand->add_flag("--jsonl", statusOptions.jsonLines,
                            "One JSON object per keyword instead of the table");
    addConfig(*statusCommand);

    CLI::App* settingsCommand = app.add_subcommand(
        "settings", "Print the settings in force, each with where it comes from");
    addSettingOptions(*settingsCommand);
    addShared(*settingsCommand);

    // Empty unless help was given a COMMAND argument.
    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "Show the help of tavrinel or of COMMAND");
    helpCommand->add_option("COMMAND", helpTopic, "collect, export, status, settings or help");

    try {
        // CLI11's vector overload reads the arguments from the back and consumes them, so it gets
        // a reversed copy.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // A zero exit code is how CLI11 asks for help or the version. app.exit prints that text
        // into a buffer so it can be wrapped before it reaches out, and whatever it writes to the
        // error buffer is dropped.
        if (error.get_exit_code() == 0) {  // --help, --version
            std::ostringstream helpOut;
            std::ostringstream errorOut;
            app.exit(error, helpOut, errorOut);
            out << WrapHelp(helpOut.str());
            return kExitOk;
        }
        // The error lines echo what was typed, so they pass through TerminalSafeText too.
        err << TerminalSafeText(UsageErrorLines(app, error));
        return kExitUsage;
    }

    if (helpCommand->parsed()) {
        // As --help shows them (app.help() would show the help command's own).
        if (helpTopic.empty()) {
            out << WrapHelp(
                app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
            return kExitOk;
        }
        // Searches every registered command for the topic's name, not only the parsed ones.
        for (const CLI::App* command : app.get_subcommands({})) {
            if (command->get_name() == helpTopic) {
                out << WrapHelp(command->help(app.get_name()));
                return kExitOk;
            }
        }
        err << "tavrinel: no command \"" << TerminalSafeText(helpTopic)
            << "\"; the commands: collect, export, status, settings, help\n";
        return kExitUsage;
    }

    // These three run from their own option structs alone: the settings file, environment and demo
    // handling below do not apply to them.
    if (exportCommand->parsed()) {
        return RunDatabaseExport(exportOptions, out, err);
    }
    if (mergeCommand->parsed()) {
        return RunMerge(mergeOptions, out, err);
    }
    if (statusCommand->parsed()) {
        return RunStatus(statusOptions, out, err);
    }
    // Reached only by settings, collect and the window. A --config file that is missing or fails
    // to load ends with exit 2 before anything runs.
    std::optional<settings::FileSettings> fileSettings;
    try {
        fileSettings = ReadSettingsFile(hooks, shared, err);
    } catch (const settings::SettingsFileError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }
    const settings::FileSettings* file = fileSettings ? &*fileSettings : nullptr;

    // The window has none of collect's own options: their settings come from the file.
    const HarvestOptions& given =
        collectCommand->parsed() || settingsCommand->parsed() ? options : HarvestOptions{};
    const settings::EnvironmentSettings environment = settings::EnvironmentSettings::FromProcess();
    settings::SettingsInForce settings;
    std::unique_ptr<sim::SearchSimulator> demo;
    try {
        // Resolved once to learn the profile, which may come from the options, the environment or
        // the file. Only then can the simulator start with the matching layout, after which the
        // settings are resolved again with its engine address.
        settings = settings::ResolveSettings(GivenOnTheCommandLine(shared, given, nullptr),
                                             environment, file);
        if (shared.demo) {
            // The demo serves the layout of the profile in force, wherever that was chosen.
            sim::SimulatorOptions demoOptions;
            demoOptions.layout = settings.run.profile == serp::Profile::kClassic
                                     ? sim::PageLayout::kClassic
                                     : sim::PageLayout::kCurrent;
            // demo lives until this function returns, so the simulator keeps serving through the
            // whole collect run or window.
            demo = std::make_unique<sim::SearchSimulator>(demoOptions);
            demo->start();
            settings = settings::ResolveSettings(GivenOnTheCommandLine(shared, given, demo.get()),
                                                 environment, file);
        }
    } catch (const settings::SettingsError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }

    if (settingsCommand->parsed()) {
        PrintSettings(settings, out);
        return kExitOk;
    }
    if (collectCommand->parsed()) {
        return RunCollect(options, settings, out, err, hooks);
    }
    // Without an openWindow hook there is nothing to open, so giving no command is a usage error
    // here.
    if (!hooks.openWindow) {
        err << "tavrinel: this build has no window; use tavrinel collect KEYWORD\n";
        return kExitUsage;
    }
    // The window asks as a harvest does: parallel, delay, proxy and cookies in force.
    settings.run = settings::PacedRunSettings(settings);
    if (settings.settingsFile.empty()) {
        // No file yet: the window's settings dialog makes it where it would have been read.
        settings.settingsFile = SettingsFilePlace(hooks, shared).value_or(std::filesystem::path());
    }
    try {
        // Errors from network set-up count as usage errors, exit 2.
        SetUpNetwork(settings, {});
    } catch (const net::NetworkSettingsError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return kExitUsage;
    }
    // The window's return value becomes the exit status.
    return hooks.openWindow(settings);
}

}  // namespace tavrinel::cli
