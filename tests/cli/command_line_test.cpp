// The command line end to end, in process, against the simulated engine: what it adds to the
// engine's run (its tests own the run itself): exit statuses, the lines on standard output and
// standard error, the options and the exports.
#include "cli/command_line.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/row_format.h"
#include "cli/terminal_view.h"
#include "cli_test_support.h"
#include "net/network_settings.h"
#include "net/raw_http_server.h"
#include "sim/recorded_request.h"
#include "sim/reserved_keywords.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

namespace fs = std::filesystem;
using test_support::Lines;
using test_support::ServedRows;
using test_support::SimulatorTest;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// These tests pin the legacy profile, whose command line stays as it always was; the causes of
// today's profile have their own tests.
class CommandLineTest : public SimulatorTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("TAVRINEL_PROFILE", "classic", 1);
        SimulatorTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        current_.reset();
        SimulatorTest::TearDownTestSuite();
        ::unsetenv("TAVRINEL_PROFILE");
    }
    // Today's layout, for the cases run in today's profile; started when first needed.
    static sim::SearchSimulator& currentSimulator() {
        if (!current_) {
            current_ = std::make_unique<sim::SearchSimulator>(
                sim::SimulatorOptions{.layout = sim::PageLayout::kCurrent});
            current_->start();
        }
        return *current_;
    }
    Outcome collect(std::vector<std::string> args, const CommandLineHooks& hooks = {}) {
        args.insert(args.begin(), "collect");
        for (const auto& option : engineOptions()) {
            args.push_back(option);
        }
        return run(args, hooks);
    }
    // The same in today's profile, against today's layout.
    Outcome collectCurrent(std::vector<std::string> args, const CommandLineHooks& hooks = {}) {
        args.insert(args.begin(), "collect");
        args.insert(args.end(),
                    {"--profile", "current", "--template", currentSimulator().searchUrlTemplate(),
                     "--site-root", currentSimulator().siteRoot()});
        return run(args, hooks);
    }
    static Outcome run(const std::vector<std::string>& args, const CommandLineHooks& hooks = {}) {
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = RunCommandLine(args, out, err, hooks);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    static inline std::unique_ptr<sim::SearchSimulator> current_;
    // The lines standard output gets for the first count rows served for keyword.
    static std::vector<std::string> servedLines(const std::string& keyword, int count) {
        std::vector<std::string> lines;
        for (const run::ResultRow& row : ServedRows(simulator().catalog(), keyword, count)) {
            lines.push_back(FormatRowAsTsv(row));
        }
        return lines;
    }
};

// Every way a run ends: its exit status, the captions and messages on standard error (in
// UTF-8, CR LF as LF, one per line), and every filled row on standard output.
TEST_F(CommandLineTest, EachRunEndHasItsStatusAndLines) {
    const std::string title = "Tavrinel V1.5.1  ";
    const std::string stopped = "采集已停止\n";
    const std::string morvesk = title + simulator().catalog().resultCountText("Morvesk") + "\n";
    const std::string lastPageKeyword = sim::ResultsKeyword(25);
    const std::string verify(sim::kVerificationKeyword);
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "collect"; the engine's options unless given
        int status;
        std::string err;
        std::string keyword;  // of the rows on standard output
        int rows;
    } cases[] = {
        {"template without placeholder",
         {"Morvesk", "--template", simulator().baseUrl() + "/s?wd=fixed", "--site-root",
          simulator().siteRoot()},
         kExitOk,
         stopped,
         "Morvesk",
         0},
        {"page without pager link",
         {verify},
         kExitNoPagerLink,
         title + "\n1.IP被限制\n2.网络不稳定\n3.搜索的关键字无内容！\n" + stopped,
         verify,
         0},
        {"page count reached",
         {"Morvesk", "--pages", "2"},
         kExitOk,
         morvesk + "当前页：1\n当前页：2\n" + stopped,
         "Morvesk",
         20},
        {"last page",
         {lastPageKeyword},
         kExitOk,
         title + simulator().catalog().resultCountText(lastPageKeyword) +
             "\n当前页：1\n当前页：2\n当前页：2 已到最后一页\n" + stopped,
         lastPageKeyword,
         25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "collect");
        const bool ownEngine = std::find(args.begin(), args.end(), "--template") != args.end();
        const Outcome outcome = ownEngine ? run(args) : collect(c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(Lines(outcome.out), servedLines(c.keyword, c.rows));
    }
}

TEST_F(CommandLineTest, StopRequestFinishesThePageItIsOn) {
    sim::SearchSimulator slow(sim::SimulatorOptions{.latency = std::chrono::milliseconds(20)});
    slow.start();
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        slow.waitForRequests(4, std::chrono::seconds(10));  // first page and three links
        stop = true;
    });
    CommandLineHooks hooks;
    hooks.stopRequested = &stop;
    const Outcome outcome = run({"collect", "Morvesk", "--template", slow.searchUrlTemplate(),
                                 "--site-root", slow.siteRoot(), "--quiet"},
                                hooks);
    stopper.join();
    EXPECT_EQ(outcome.status, kExitInterrupted);
    const std::size_t rows = Lines(outcome.out).size();
    EXPECT_EQ(rows % 10, 0u) << "a stop ends only at a page's end";
    EXPECT_GE(rows, 10u);
    EXPECT_LT(rows, 95u);
}

TEST_F(CommandLineTest, ParallelRunPrintsWhatASequentialOnePrints) {
    const Outcome sequential = collect({"Morvesk", "--pages", "3", "--profile", "classic"});
    for (const char* parallel : {"4", "16"}) {
        SCOPED_TRACE(parallel);
        const Outcome outcome =
            collect({"Morvesk", "--pages", "3", "--profile", "classic", "--parallel", parallel});
        EXPECT_EQ(outcome.status, sequential.status);
        EXPECT_EQ(Lines(outcome.out), servedLines("Morvesk", 30));
        EXPECT_EQ(outcome.err, sequential.err);
    }
    EXPECT_EQ(collect({"k", "--parallel", "0"}).status, kExitUsage);
    EXPECT_EQ(collect({"k", "--parallel", "17"}).status, kExitUsage);
}

TEST_F(CommandLineTest, TheKeywordReachesTheEngineAsTyped) {
    const Outcome outcome = collect({"中文 a_b", "--pages", "1"});
    EXPECT_EQ(outcome.status, kExitOk);
    ASSERT_GE(simulator().requestCount(), 1u);
    EXPECT_EQ(sim::QueryParameter(simulator().requests()[0].target, "wd"), "中文 a_b");
}

TEST_F(CommandLineTest, JsonLinesCarryTheSameRows) {
    const Outcome outcome = collect({sim::ResultsKeyword(3), "--jsonl"});
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 3u);
    const auto first = simulator().catalog().entry(sim::ResultsKeyword(3), 0);
    EXPECT_EQ(lines[0], "{\"id\":\"1\",\"title\":\"" + first.title + "\",\"landingUrl\":\"" +
                            first.landingUrl + "\",\"domain\":\"" + first.domain + "\"}");
}

TEST_F(CommandLineTest, InputChecksOfTheStartClick) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"empty keyword", {"collect", ""}, "请输入关键字\n"},
        // The page count is read as the window's box shows it once left: "0" shows empty.
        {"zero pages", {"collect", "k", "--pages", "0"}, "请输入要采集的页数\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, kExitUsage);
        EXPECT_EQ(outcome.err, c.message);
        EXPECT_EQ(simulator().requestCount(), 0u);
    }
}

// Only a plain count of pages runs: a sign, a fraction or a trailing letter is a usage error
// before any request, not a run that quietly does something else.
TEST_F(CommandLineTest, APageCountThatIsNoCountIsAUsageError) {
    for (const char* pages : {"-1", "-3", "3x", "1.5", " 2", "+2", "二"}) {
        SCOPED_TRACE(pages);
        const Outcome outcome = collect({"Morvesk", "--pages", pages});
        EXPECT_EQ(outcome.status, kExitUsage);
        EXPECT_TRUE(contains(outcome.err, "tavrinel: --pages: ")) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(simulator().requestCount(), 0U);
    }
    // A count past the largest a run takes is that largest count, as the window's box has it.
    const Outcome huge = collect({sim::ResultsKeyword(25), "--pages", "99999999999", "--quiet"});
    EXPECT_EQ(huge.status, kExitOk) << huge.err;
    EXPECT_EQ(Lines(huge.out).size(), 25U);
}

// A stop makes the page fetched next useless: it is never read nor recorded, so its transfer
// ends at once instead of running into its time limits (60 s for a silent server, 300 s for
// one that drips). The legacy profile asks the page after the count for its counter; both ask
// the next page while a stop comes.
TEST_F(CommandLineTest, AStopEndsAPageFetchThatWouldNotBeRecorded) {
    struct Case {
        const char* name;
        test_support::RawHttpServer::Handler nextPage;
        std::vector<std::string> options;
    } cases[] = {
        {"silent, page after the count", test_support::NeverAnswer(), {"--pages", "1"}},
        {"dripping, page after the count",
         test_support::Trickle(std::chrono::milliseconds(7)),
         {"--pages", "1"}},
        {"silent, today's next page",
         test_support::NeverAnswer(),
         // A cookie for the engine's host spares the site-root visit, which would go to the
         // silent server as well.
         {"--pages", "2", "--profile", "current", "--cookie", "BAIDUID=1"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first page from the engine, its next page from a server that never finishes it.
        test_support::RawHttpServer nextPages(std::move(c.nextPage));
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (nextPages.connectionCount() == 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            stop = true;
        });
        CommandLineHooks hooks;
        hooks.stopRequested = &stop;
        const bool current = c.options.size() > 2;
        std::vector<std::string> args{
            "collect",
            "Morvesk",
            "--quiet",
            "--template",
            current ? currentSimulator().searchUrlTemplate() : simulator().searchUrlTemplate(),
            "--site-root",
            nextPages.url("")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = run(args, hooks);
        const auto took = std::chrono::steady_clock::now() - started;
        stopper.join();
        EXPECT_EQ(outcome.status, kExitInterrupted) << outcome.err;
        EXPECT_EQ(Lines(outcome.out).size(), 10U) << "the first page's rows";
        EXPECT_EQ(nextPages.connectionCount(), 1U);
        // Far below the transfer's own limits; the bound only tells a stop from a time-out.
        EXPECT_LT(took, std::chrono::seconds(30));
    }
}

// --quiet prints rows and errors: no caption, no counter, no closing message, no progress.
TEST_F(CommandLineTest, QuietPrintsRowsAndErrorsOnly) {
    CommandLineHooks terminal;
    terminal.stderrIsTerminal = true;
    const std::vector<std::string> args{sim::ResultsKeyword(25), sim::ResultsKeyword(35), "--quiet",
                                        "--delay", "0"};
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "current" : "classic");
        const Outcome quiet = current ? collectCurrent(args, terminal) : collect(args, terminal);
        EXPECT_EQ(quiet.status, kExitOk);
        EXPECT_EQ(quiet.err, "");
        EXPECT_EQ(Lines(quiet.out).size(), 60U);
    }
    // An error still shows.
    const Outcome verification = collectCurrent({"sim-verify", "--quiet"});
    EXPECT_EQ(verification.status, kExitVerification);
    EXPECT_TRUE(contains(verification.err, "tavrinel: verification")) << verification.err;
    EXPECT_FALSE(contains(verification.err, "采集已停止")) << verification.err;
}

// A keyword after the first starts its page counter from nothing without a line of its own.
TEST_F(CommandLineTest, NoStrayPageCounterLineBetweenKeywords) {
    const Outcome outcome = collect({"sim-results-35", "sim-results-25", "--delay", "0"});
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_FALSE(contains(outcome.err, "当前页：0")) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "当前页：1")) << outcome.err;
}

// The progress line is gone at every end, so the shell's prompt starts on a clean line, and it
// shows a wait before a request with the time left.
TEST_F(CommandLineTest, TheProgressLineIsClearedAtEveryEndAndShowsWaits) {
    CommandLineHooks terminal;
    terminal.stderrIsTerminal = true;
    const std::string clear = "\r\033[K";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool current;
        int status;
    } cases[] = {
        {"to the page count", {"Morvesk", "--pages", "2"}, false, kExitOk},
        {"an early end", {"sim-verify"}, true, kExitVerification},
        {"a list whose last keyword ends early",
         {"sim-results-25", "sim-no-results", "--delay", "0"},
         false,
         kExitNoPagerLink},
        {"a wait", {"Morvesk", "--pages", "1", "--delay", "0.3"}, false, kExitOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome =
            c.current ? collectCurrent(c.args, terminal) : collect(c.args, terminal);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        const std::size_t lastClear = outcome.err.rfind(clear);
        ASSERT_NE(lastClear, std::string::npos) << outcome.err;
        const std::string after = outcome.err.substr(lastClear + clear.size());
        EXPECT_TRUE(after.empty() || after.back() == '\n') << "a progress line left: " << after;
        if (c.args.back() == "0.3") {
            EXPECT_TRUE(contains(outcome.err, "等待 ")) << outcome.err;
        }
    }
}

TEST(TerminalTakesProgressLine, OnlyATerminalThatTakesEscapes) {
    EXPECT_TRUE(TerminalTakesProgressLine(true, "xterm-256color"));
    EXPECT_FALSE(TerminalTakesProgressLine(true, "dumb"));
    EXPECT_FALSE(TerminalTakesProgressLine(true, ""));
    EXPECT_FALSE(TerminalTakesProgressLine(true, nullptr));
    EXPECT_FALSE(TerminalTakesProgressLine(false, "xterm"));
}

TEST_F(CommandLineTest, UsageErrorsHelpAndVersion) {
    EXPECT_EQ(run({"collect"}).status, kExitUsage);
    EXPECT_EQ(run({"collect", "k", "--no-such-option"}).status, kExitUsage);
    EXPECT_EQ(run({"collect", "k", "--encoding", "latin1"}).status, kExitUsage);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_TRUE(contains(version.out, "1.5.1"));
    const Outcome help = run({"collect", "--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_TRUE(contains(help.out, "--domains"));
    EXPECT_EQ(run({}).status, kExitUsage) << "no window in this build of the test";
}

// Every line of a usage error starts with "tavrinel:"; a mistyped option or command gets a guess
// at what was meant, and the way to the help.
TEST_F(CommandLineTest, UsageErrorsNameTheProgramAndGuessWhatWasMeant) {
    const struct {
        std::vector<std::string> args;
        std::string guess;  // empty: none
    } cases[] = {
        {{"collect", "k", "--page", "3"}, "tavrinel: did you mean --pages?"},
        {{"collect", "k", "--dmoains", "d.txt"}, "tavrinel: did you mean --domains?"},
        {{"colect", "k"}, "tavrinel: did you mean collect?"},
        {{"export", "--db", "x.db", "--row", "r"}, "tavrinel: did you mean --rows?"},
        {{"collect", "k", "--completely-unknown"}, ""},
        {{"collect", "k", "--encoding", "latin1"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, kExitUsage);
        const std::vector<std::string> lines = test_support::Lines(outcome.err);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.starts_with("tavrinel: ")) << line;
        }
        EXPECT_EQ(contains(outcome.err, "did you mean"), !c.guess.empty()) << outcome.err;
        if (!c.guess.empty()) {
            EXPECT_TRUE(contains(outcome.err, c.guess + "\n")) << outcome.err;
        }
        EXPECT_TRUE(lines.back().starts_with("tavrinel: see tavrinel help")) << lines.back();
    }
}

TEST_F(CommandLineTest, ShortFlagsAndTheHelpCommand) {
    EXPECT_TRUE(contains(run({"-V"}).out, "tavrinel 1.5.1"));
    const Outcome collectHelp = run({"help", "collect"});
    EXPECT_EQ(collectHelp.status, kExitOk);
    EXPECT_TRUE(contains(collectHelp.out, "-q,--quiet")) << collectHelp.out;
    EXPECT_EQ(collectHelp.out, run({"collect", "--help"}).out);
    const Outcome general = run({"help"});
    EXPECT_EQ(general.status, kExitOk);
    EXPECT_TRUE(contains(general.out, "status")) << general.out;
    const Outcome unknown = run({"help", "harvest"});
    EXPECT_EQ(unknown.status, kExitUsage);
    EXPECT_EQ(unknown.err,
              "tavrinel: no command \"harvest\"; the commands: collect, export, status, settings, "
              "help\n");
}

// Help fits 80 columns (a Chinese character takes two) and names what each value takes.
TEST_F(CommandLineTest, HelpFitsEightyColumnsAndNamesItsValues) {
    const auto columns = [](const std::string& line) {
        std::size_t width = 0;
        for (std::size_t at = 0; at < line.size(); ++at) {
            const auto byte = static_cast<unsigned char>(line[at]);
            if ((byte & 0xC0) != 0x80) {
                width += byte >= 0xE3 ? 2 : 1;  // the help's Chinese is all U+3000 and above
            }
        }
        return width;
    };
    std::string all;
    for (const std::string topic : {"", "collect", "export", "status", "settings", "help"}) {
        SCOPED_TRACE(topic);
        const Outcome help = topic.empty() ? run({"help"}) : run({"help", topic});
        EXPECT_EQ(help.status, kExitOk);
        for (const std::string& line : test_support::Lines(help.out)) {
            EXPECT_LE(columns(line), 80U) << line;
        }
        all += help.out;
    }
    for (const std::string named :
         {"--pages N", "--db FILE", "--proxy URL", "--delay SECONDS", "--template URL",
          "--keywords FILE", "--parallel N", "--config FILE"}) {
        EXPECT_TRUE(contains(all, named)) << named;
    }
    EXPECT_EQ(run({"--help"}).out, run({"help"}).out);
}

// Both front ends read the settings file alike: behind a folder on its way that is no folder
// there is no settings file, and one warning says so; a key too deep for the TOML parser is an
// error naming file and line, not a crash.
TEST_F(CommandLineTest, SettingsFileProblemsAreTheSameInBothFrontEnds) {
    const fs::path folder =
        fs::temp_directory_path() / ("tavrinel-cli-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "home") << "a file, not a folder\n";
    std::string deepKey = "a";
    for (int part = 1; part < 40'000; ++part) {
        deepKey += ".a";
    }
    std::ofstream(folder / "deep.toml") << deepKey << " = 1\n";
    const fs::path underFile = folder / "home" / ".config" / "tavrinel" / "tavrinel.toml";
    const struct {
        const char* name;
        fs::path file;
        int status;
        std::string err;  // how standard error starts
    } cases[] = {
        {"HOME is a file", underFile, kExitOk,
         "tavrinel: warning: cannot look for the settings file " + underFile.string() +
             ": Not a directory; going on without it.\n"},
        {"deeply dotted key", folder / "deep.toml", kExitUsage,
         "tavrinel: " + (folder / "deep.toml").string() +
             ":1: a key of more than 32 dotted parts (settings keys have one).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineHooks hooks;
        hooks.readSettingsFile = true;
        hooks.settingsFile = c.file;
        hooks.openWindow = [](const settings::SettingsInForce&) { return 0; };
        for (const Outcome& outcome : {run({}, hooks), collect({"甲", "--pages", "1"}, hooks)}) {
            EXPECT_EQ(outcome.status, c.status) << outcome.err;
            EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
            EXPECT_EQ(outcome.err.find("tavrinel:", 1), std::string::npos) << outcome.err;
        }
    }
    fs::remove_all(folder);
}

class ExportTest : public CommandLineTest {
  protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        dir_ = fs::temp_directory_path() / ("tavrinel-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string bytesOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(ExportTest, DomainsAndRowsAreWrittenDeduplicated) {
    // 45 results: the simulator's domains repeat every 40 results and some are empty.
    const std::string keyword = sim::ResultsKeyword(45);
    const Outcome outcome = collect({keyword, "--domains", (dir_ / "d.txt").string(), "--rows",
                                     (dir_ / "r.txt").string(), "--encoding", "utf-8"});
    ASSERT_EQ(outcome.status, kExitOk) << outcome.err;

    const sim::ResultCatalog catalog = simulator().catalog();
    std::vector<std::string> domains;
    std::vector<std::string> rows;
    for (int i = 0; i < 45; ++i) {
        const auto entry = catalog.entry(keyword, i);
        const std::string row = entry.title + "\t" + entry.landingUrl + "\t" + entry.domain;
        if (std::find(domains.begin(), domains.end(), entry.domain) == domains.end()) {
            domains.push_back(entry.domain);
        }
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rows.push_back(row);
        }
    }
    std::string expectedDomains;
    for (const auto& domain : domains) {
        expectedDomains += domain + "\r\n";
    }
    EXPECT_EQ(bytesOf(dir_ / "d.txt"), expectedDomains);
    EXPECT_EQ(Lines(bytesOf(dir_ / "r.txt")).size(), rows.size());
    EXPECT_TRUE(contains(outcome.err, "导出成功.去重复后：" + std::to_string(domains.size()) +
                                          " 个 → " + (dir_ / "d.txt").string() + "\n"))
        << outcome.err;
}

TEST_F(ExportTest, SystemTextByDefault) {
    const Outcome outcome =
        collect({sim::ResultsKeyword(1), "--quiet", "--rows", (dir_ / "r.txt").string()});
    ASSERT_EQ(outcome.status, kExitNoPagerLink);  // a single page has no pager
    const auto entry = simulator().catalog().entry(sim::ResultsKeyword(1), 0);
    EXPECT_EQ(bytesOf(dir_ / "r.txt"), text::Utf8ToSystem(entry.title + "\t" + entry.landingUrl +
                                                          "\t" + entry.domain + "\r\n"));
}

// The file is found writable before the run but cannot take the export at its end (here a
// file size limit, as a full disk would): status 1, and the file and the reason are named.
TEST_F(ExportTest, FailedExportExitsOneNamingTheFileAndWhy) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome =
        collect({sim::ResultsKeyword(1), "--quiet", "--domains", (dir_ / "d.txt").string()});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.status, kExitExportFailed);
    EXPECT_TRUE(contains(outcome.err, "失败\n")) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "\ntavrinel: ")) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, (dir_ / "d.txt").string() + ": " + std::strerror(EFBIG)))
        << outcome.err;
    EXPECT_FALSE(fs::exists(dir_ / "d.txt"));
}

}  // namespace
}  // namespace tavrinel::cli

namespace tavrinel::cli {
namespace {

TEST(CommandLineForeignNextPage, EndsWithStatusThreeAndOneLineNamingIt) {
    const std::string page =
        "<div class=\"nums\">百度为您找到相关结果约1个</div>"
        "<p><span>1</span></a><a href=\"@evil.example/s?wd=x&pn=10\">下一页</a></p>";
    test_support::RawHttpServer server(
        test_support::Reply(test_support::Response("HTTP/1.1 200 OK", page)));
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCommandLine({"collect", "x", "--pages", "3", "--template",
                                       server.url("/s?wd={关键字}"), "--site-root", server.url("")},
                                      out, err, {});
    EXPECT_EQ(status, kExitNoPagerLink);
    EXPECT_EQ(out.str(), "");
    const std::string expected =
        "下一页地址不在搜索站点上，未请求：" + server.url("@evil.example/s?wd=x&pn=10") + "\n";
    EXPECT_NE(err.str().find(expected), std::string::npos) << err.str();
    for (const std::string& request : server.requests()) {
        EXPECT_EQ(request.find("evil"), std::string::npos) << request;
    }
}

// --demo serves the layout of the profile in force, also when the settings file chose it.
TEST(DemoSettings, TheDemoServesTheProfileOfTheSettingsFile) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tavrinel-demo-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* profile : {"classic", "current"}) {
        SCOPED_TRACE(profile);
        std::ofstream(folder / "tavrinel.toml") << "profile = \"" << profile << "\"\n";
        CommandLineHooks hooks;
        hooks.readSettingsFile = true;
        hooks.settingsFile = folder / "tavrinel.toml";
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine({"collect", "Morvesk", "--pages", "1", "--demo", "--quiet"}, out,
                                 err, hooks),
                  kExitOk)
            << err.str();
        EXPECT_EQ(test_support::Lines(out.str()).size(), 10U) << err.str();
    }
    std::filesystem::remove_all(folder);
}

// Line feeds a page puts into its result count and its next-page link stay inside their lines
// on standard error, in either profile: no line of the page's making appears.
TEST(CommandLineForeignNextPage, WhatThePageSendsStaysOnItsLines) {
    const std::string page =
        "<div class=\"nums\">百度为您找到相关结果约1\ntavrinel: forged count个</div>"
        "<p><span>1</span></a><a href=\"@evil.example/s?wd=x&pn=10\r\ntavrinel: forged link\">"
        "下一页</a></p>";
    test_support::RawHttpServer server(
        test_support::Reply(test_support::Response("HTTP/1.1 200 OK", page)));
    for (const char* profile : {"classic", "current"}) {
        SCOPED_TRACE(profile);
        std::ostringstream out;
        std::ostringstream err;
        const int status =
            RunCommandLine({"collect", "x", "--pages", "3", "--profile", profile, "--template",
                            server.url("/s?wd={关键字}"), "--site-root", server.url("")},
                           out, err, {});
        EXPECT_EQ(status, kExitNoPagerLink);
        const std::vector<std::string> lines = Lines(err.str());
        EXPECT_EQ(lines.front(), "Tavrinel V1.5.1  找到相关结果约1\\ntavrinel: forged count个");
        EXPECT_NE(
            std::find(lines.begin(), lines.end(),
                      "下一页地址不在搜索站点上，未请求：" +
                          server.url("@evil.example/s?wd=x&pn=10\\r\\ntavrinel: forged link")),
            lines.end())
            << err.str();
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.starts_with("tavrinel: forged")) << err.str();
        }
    }
}

// The window asks as a harvest does: the settings file's parallel, delay, proxy and cookies
// reach it; without a file it keeps the built-in defaults.
TEST(WindowSettings, TheSettingsFileReachesTheWindow) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tavrinel-window-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cookies.txt") << "# Netscape HTTP Cookie File\n"
                                          << "engine.invalid\tFALSE\t/\tFALSE\t0\tBAIDUID\tx1\n";
    std::ofstream(folder / "tavrinel.toml") << "parallel = 4\ndelay = \"0.2-0.3\"\n"
                                            << "proxy = \"http://127.0.0.1:9\"\n"
                                            << "cookie_file = \"cookies.txt\"\n";
    struct Seen {
        int parallel = 0;
        bool paced = false;
        std::string proxy;
    };
    const auto openWith = [](std::optional<std::filesystem::path> file) {
        Seen seen;
        CommandLineHooks hooks;
        hooks.readSettingsFile = file.has_value();
        hooks.settingsFile = std::move(file);
        hooks.openWindow = [&seen](const settings::SettingsInForce& inForce) {
            const run::CollectionSettings& settings = inForce.run;
            seen = {settings.parallel, settings.pacer != nullptr, net::ProcessProxy()};
            return 0;
        };
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine({}, out, err, hooks), 0) << err.str();
        net::SetProcessProxy("");
        return seen;
    };
    const Seen withFile = openWith(folder / "tavrinel.toml");
    EXPECT_EQ(withFile.parallel, 4);
    EXPECT_TRUE(withFile.paced);
    EXPECT_EQ(withFile.proxy, "http://127.0.0.1:9");
    const Seen without = openWith(std::nullopt);
    EXPECT_EQ(without.parallel, 1);
    EXPECT_FALSE(without.paced);
    EXPECT_EQ(without.proxy, "");
    std::filesystem::remove_all(folder);
}

// The window's settings dialog writes where the file is read from, also when there is none yet;
// with --no-config nowhere.
TEST(WindowSettings, TheWindowIsToldWhereTheSettingsFileIs) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tavrinel-window-settings-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "named.toml") << "parallel = 2\n";
    const struct {
        std::vector<std::string> args;
        std::filesystem::path usual;  // the hooks' settings file
        std::filesystem::path told;
    } cases[] = {
        {{}, folder / "none-yet.toml", folder / "none-yet.toml"},
        {{}, folder / "named.toml", folder / "named.toml"},
        {{"--config", (folder / "named.toml").string()}, folder / "x.toml", folder / "named.toml"},
        {{"--no-config"}, folder / "named.toml", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::path told = "unset";
        CommandLineHooks hooks;
        hooks.readSettingsFile = true;
        hooks.settingsFile = c.usual;
        hooks.openWindow = [&told](const settings::SettingsInForce& inForce) {
            told = inForce.settingsFile;
            return 0;
        };
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine(c.args, out, err, hooks), 0) << err.str();
        EXPECT_EQ(told, c.told) << c.usual;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "none-yet.toml"));
    std::filesystem::remove_all(folder);
}

TEST(WindowSettings, AProxyOfTheSettingsFileThatCannotBeUsedStopsTheStartUp) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tavrinel-window-bad-proxy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tavrinel.toml") << "proxy = \"socks5h://harvester:s3cr3t@[::1:1080\"\n";
    CommandLineHooks hooks;
    hooks.readSettingsFile = true;
    hooks.settingsFile = folder / "tavrinel.toml";
    bool opened = false;
    hooks.openWindow = [&opened](const settings::SettingsInForce&) {
        opened = true;
        return 0;
    };
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine({}, out, err, hooks), kExitUsage);
    EXPECT_FALSE(opened);
    EXPECT_EQ(err.str().find("tavrinel: the proxy \"socks5h://***:***@[::1:1080\" cannot be used"),
              0U)
        << err.str();
    EXPECT_EQ(err.str().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(net::ProcessProxy(), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrinel::cli
