// The command line end to end, in process, against the simulated engine: what it adds to the
// engine's run (its tests own the run itself): exit statuses, the lines on standard output and
// standard error, the options and the exports.
#include "cli/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/row_format.h"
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
        SimulatorTest::TearDownTestSuite();
        ::unsetenv("TAVRINEL_PROFILE");
    }
    Outcome collect(std::vector<std::string> args, const CommandLineHooks& hooks = {}) {
        args.insert(args.begin(), "collect");
        for (const auto& option : engineOptions()) {
            args.push_back(option);
        }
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
    // The lines standard output gets for the first count rows served for keyword.
    static std::vector<std::string> servedLines(const std::string& keyword, int count) {
        std::vector<std::string> lines;
        for (const collect::ResultRow& row : ServedRows(simulator().catalog(), keyword, count)) {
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
        {"page count below one", {"Morvesk", "--pages", "-3"}, kExitOk, stopped, "Morvesk", 0},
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
    EXPECT_EQ(outcome.status, kExitOk);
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
    const Outcome outcome = collect({"中文 a_b", "--pages", "-1"});
    EXPECT_EQ(outcome.status, kExitOk);
    ASSERT_EQ(simulator().requestCount(), 1u);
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
    const Outcome outcome = collect({keyword, "--quiet", "--domains", (dir_ / "d.txt").string(),
                                     "--rows", (dir_ / "r.txt").string(), "--encoding", "utf-8"});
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
    EXPECT_TRUE(
        contains(outcome.err, "导出成功.去重复后：" + std::to_string(domains.size()) + " 个\n"))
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

TEST_F(ExportTest, FailedExportExitsOne) {
    const Outcome outcome = collect(
        {sim::ResultsKeyword(1), "--quiet", "--domains", (dir_ / "missing" / "d.txt").string()});
    EXPECT_EQ(outcome.status, kExitExportFailed);
    EXPECT_TRUE(contains(outcome.err, "失败\n")) << outcome.err;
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
        const int status = RunCommandLine(
            {"collect", "x", "--pages", "3", "--quiet", "--profile", profile, "--template",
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
        hooks.openWindow = [&seen](const collect::CollectionSettings& settings,
                                   const collect::FileSettings*) {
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

}  // namespace
}  // namespace tavrinel::cli
