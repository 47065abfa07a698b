// Harvests of keyword lists through the real executable against the simulator: killed and
// resumed, blocked by verification, paced, through a proxy, and refused on bad input.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/command_line.h"
#include "cli_test_support.h"
#include "harvest_fixture.h"
#include "sim/page_layout.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "sim/verification_gate.h"
#include "store/results_database.h"
#include "support/status_line.h"
#include "support/user_attributes.h"
#include "test_paths.h"
#include "text/charset_converter.h"

extern char** environ;

namespace tavrinel::cli {
namespace {

using namespace std::chrono_literals;

// How often each result page target was asked for beyond the first time.
std::size_t RepeatedPageRequests(const std::vector<sim::RecordedRequest>& requests) {
    std::map<std::string, int> seen;
    std::size_t repeats = 0;
    for (const auto& request : requests) {
        if (sim::TargetPath(request.target) == "/s" && seen[request.target]++ > 0) {
            ++repeats;
        }
    }
    return repeats;
}

TEST_F(HarvestTest, KilledAtRandomMomentsAndResumedHoldsExactlyTheRowsOfOneRun) {
    sim::SearchSimulator simulator(sim::SimulatorOptions{.latency = 4ms});
    simulator.start();
    std::vector<std::string> list = engine(simulator);
    for (const char* option : {"--pages", "5", "--delay", "0", "--quiet", "--resume"}) {
        list.emplace_back(option);
    }
    WriteFile(path("keywords.txt"), "# trades\n中国\nsim-results-60\n\nabc\n钢材 \n");
    list.insert(list.end(), {"--keywords", path("keywords.txt").string()});

    std::vector<std::string> reference = list;
    reference.insert(reference.end(), {"--db", path("reference.db").string()});
    ASSERT_EQ(run(reference).status, 0);
    const std::size_t referenceRepeats = RepeatedPageRequests(simulator.requests());
    simulator.clearRequests();

    std::vector<std::string> killed = list;
    killed.insert(killed.end(), {"--db", path("killed.db").string()});
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> moment(5, 160);
    int kills = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const pid_t pid = spawn(killed);
        ASSERT_GT(pid, 0);
        if (kills < 24) {
            std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
            if (::kill(pid, SIGKILL) == 0) {
                const Finished ended = wait(pid);
                if (ended.status == 128 + SIGKILL) {
                    ++kills;
                    continue;
                }
                ASSERT_EQ(ended.status, 0) << ended.err;
            }
        }
        const Finished ended = wait(pid);
        ASSERT_EQ(ended.status, 0) << ended.err;
        if (kills >= 20) {
            break;
        }
    }
    ASSERT_GE(kills, 20);
    EXPECT_EQ(StoredRows(path("killed.db")), StoredRows(path("reference.db")));
    EXPECT_LE(RepeatedPageRequests(simulator.requests()),
              referenceRepeats + static_cast<std::size_t>(kills));
}

TEST_F(HarvestTest, EitherDatabaseSyncKeepsTheSameRowsAndAnUnknownOneIsRefused) {
    sim::SearchSimulator simulator;
    simulator.start();
    std::vector<std::vector<StoredRow>> stored;
    for (const std::string sync : {"full", "normal"}) {
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(), {"--pages", "2", "--delay", "0", "--quiet", "--db",
                                 path(sync + ".db").string(), "--db-sync", sync, "甲", "乙"});
        const Finished finished = run(args);
        ASSERT_EQ(finished.status, 0) << finished.err;
        stored.push_back(StoredRows(path(sync + ".db")));
    }
    EXPECT_EQ(stored[0].size(), 40U);
    EXPECT_EQ(stored[1], stored[0]);
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--db", path("off.db").string(), "--db-sync", "off", "甲"});
    EXPECT_EQ(run(args).status, kExitUsage);
    EXPECT_FALSE(fs::exists(path("off.db")));
}

// The demo's simulator, like an engine that moved, answers on another port in each process: a
// resume asks the kept next page from where the engine is now.
TEST_F(HarvestTest, ResumeAsksTheKeptPageWhereTheEngineIsNow) {
    const std::string keyword = std::string(sim::kLateVerificationPrefix) + "1";
    {
        sim::SearchSimulator before;
        before.start();
        std::vector<std::string> args = engine(before);
        args.insert(args.end(), {"--pages", "3", "--delay", "0", "--retries", "0", "--db",
                                 path("moved.db").string(), keyword});
        ASSERT_NE(run(args).status, 0);
    }
    ASSERT_EQ(StoredRows(path("moved.db")).size(), 10U);
    sim::SearchSimulator now;
    now.start();
    std::vector<std::string> args = engine(now);
    args.insert(args.end(), {"--pages", "3", "--delay", "0", "--retries", "1", "--cooldown", "0.01",
                             "--db", path("moved.db").string(), "--resume"});
    const Finished resumed = run(args);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(StoredRows(path("moved.db")).size(), 30U);
    // Pages 2 and 3 (page 2 again after its verification), never the first again nor the one
    // after the last.
    std::vector<std::string> offsets;
    for (const auto& request : now.requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            offsets.push_back(sim::QueryParameter(request.target, "pn").value_or("none"));
        }
    }
    EXPECT_EQ(offsets, (std::vector<std::string>{"10", "10", "20"}));
}

// A resume that cannot go on says why in one line naming the keyword, asks nothing, and leaves
// the keyword's state true: done for a page count its pages reach, else as it was.
TEST_F(HarvestTest, AResumeThatCannotGoOnSaysWhyAndLeavesTheStateTrue) {
    sim::SearchSimulator simulator;
    simulator.start();
    const std::string keyword = "甲";
    const auto pageAt = [&](int offset) {
        return simulator.siteRoot() + simulator.catalog().pagerLink(keyword, offset);
    };
    const std::string withoutPn = simulator.siteRoot() + "/s?wd=%E7%94%B2&ie=utf-8";
    const std::string noPnReason =
        "1 page kept, but the kept next page has no page number (pn=) to go on from";
    const std::string noPnLine = "tavrinel: \"甲\": " + noPnReason + "\n";
    struct Case {
        const char* name;
        int pagesKept;
        std::string nextUrl;
        const char* failedWith;  // the keyword's last cause, marked failed; "" left running
        std::vector<std::string> options;
        int status;
        std::string err;
        store::KeywordState state;
    } cases[] = {
        {"fewer pages than done",
         3,
         pageAt(30),
         "",
         {"--pages", "2"},
         kExitOk,
         "tavrinel: \"甲\": already has 3 pages\n",
         store::KeywordState::kDone},
        {"as many pages as done, classic",
         3,
         pageAt(30),
         "",
         {"--pages", "3", "--profile", "classic"},
         kExitOk,
         "tavrinel: \"甲\": already has 3 pages\n",
         store::KeywordState::kDone},
        {"a keyword failed after its pages",
         2,
         pageAt(20),
         "verification",
         {"--pages", "2"},
         kExitOk,
         "tavrinel: \"甲\": already has 2 pages\n",
         store::KeywordState::kDone},
        {"a next page without pn",
         1,
         withoutPn,
         "",
         {"--pages", "5"},
         kExitNoPagerLink,
         noPnLine,
         store::KeywordState::kRunning},
        {"a next page without pn, classic",
         1,
         withoutPn,
         "",
         {"--pages", "5", "--profile", "classic"},
         kExitNoPagerLink,
         noPnLine,
         store::KeywordState::kRunning},
        {"no next page after an off-site link",
         1,
         "",
         "foreign-next-page",
         {"--pages", "5"},
         kExitNoPagerLink,
         "tavrinel: \"甲\": 1 page kept and no next page to go on from (it ended: "
         "foreign-next-page)\n",
         store::KeywordState::kFailed},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = path("resume-" + std::to_string(++number) + ".db");
        std::int64_t id = 0;
        {
            store::ResultsDatabase database = store::ResultsDatabase::openForWriting(file);
            id = database.addKeywords(std::vector<text::Text>{text::Utf8ToSystem(keyword)}).front();
            const std::vector<run::ResultRow> rows{{"1", "t", "http://a.cn/", "a.cn"}};
            for (int page = 1; page <= c.pagesKept; ++page) {
                database.commitPage(id, page, rows,
                                    page == c.pagesKept ? c.nextUrl : pageAt(page * 10), page);
            }
            if (*c.failedWith != '\0') {
                database.setKeywordState(id, store::KeywordState::kFailed, c.failedWith);
            }
        }
        simulator.clearRequests();
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--db", file.string(), "--resume", "--quiet"});
        const Finished finished = run(args);
        EXPECT_EQ(finished.status, c.status);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(simulator.requestCount(), 0U);
        store::ResultsDatabase database = store::ResultsDatabase::openForReading(file);
        const store::StoredKeyword stored = database.keywords().front();
        EXPECT_EQ(stored.state, c.state);
        EXPECT_EQ(stored.pagesDone, c.pagesKept);
        EXPECT_EQ(stored.nextPageUrl, c.nextUrl);
        EXPECT_EQ(database.rowCount(), c.pagesKept);
    }

    // The status object names it too.
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(),
                {"--pages", "5", "--db", path("resume-4.db").string(), "--resume", "--jsonl"});
    const Finished json = run(args);
    EXPECT_EQ(StatusWithoutIdentities(json.out),
              "{\"status\":\"cannot-resume\",\"detail\":\"" + noPnReason + "\",\"exit\":3}");
}

// A next-page link away from the site with a line feed in it: one line on standard error names
// it, the page's rows are kept as the keyword's last page of the run, and the keyword says why
// it ended; a resume then says it cannot go on. In both profiles, each on its own layout.
TEST_F(HarvestTest, AForeignNextPageKeepsItsPageAndIsNamedOnOneLine) {
    const std::string keyword(sim::kForeignPagerKeyword);
    for (const std::string profile : {"current", "classic"}) {
        SCOPED_TRACE(profile);
        sim::SearchSimulator simulator(
            sim::SimulatorOptions{.layout = profile == "current" ? sim::PageLayout::kCurrent
                                                                 : sim::PageLayout::kClassic});
        simulator.start();
        const fs::path file = path(profile + ".db");
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(), {"--profile", profile, "--pages", "3", "--quiet", "--db",
                                 file.string(), keyword});
        const Finished first = run(args);
        EXPECT_EQ(first.status, kExitNoPagerLink);
        EXPECT_EQ(test_support::Lines(first.out).size(), 10U);
        int named = 0;
        for (const std::string& line : test_support::Lines(first.err)) {
            EXPECT_FALSE(line.starts_with("tavrinel: forged")) << first.err;
            named += line.starts_with("下一页地址不在搜索站点上，未请求：") &&
                     line.ends_with("\\ntavrinel: forged line");
        }
        EXPECT_EQ(named, 1) << first.err;
        {
            store::ResultsDatabase database = store::ResultsDatabase::openForReading(file);
            const store::StoredKeyword stored = database.keywords().front();
            EXPECT_EQ(stored.state, store::KeywordState::kFailed);
            EXPECT_EQ(stored.lastCause, "foreign-next-page");
            EXPECT_EQ(stored.pagesDone, 1);
            EXPECT_EQ(stored.nextPageUrl, "");
            EXPECT_EQ(database.rowCount(), 10);
        }

        simulator.clearRequests();
        args.emplace_back("--resume");
        const Finished resumed = run(args);
        EXPECT_EQ(resumed.status, kExitNoPagerLink);
        EXPECT_EQ(resumed.err, "tavrinel: \"" + keyword +
                                   "\": 1 page kept and no next page to go on from (it ended: "
                                   "foreign-next-page)\n");
        EXPECT_EQ(simulator.requestCount(), 0U);
        EXPECT_EQ(StoredRows(file).size(), 10U);
    }
}

// A verification page in the middle of a list, asked with extra options: the cool-downs are
// waited, the page asked again, the keyword blocked after the retries, and --resume finishes.
class VerificationMidListTest : public HarvestTest,
                                public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(VerificationMidListTest, IsWaitedOutThenBlocksAndResumeFinishes) {
    sim::SearchSimulator simulator;
    simulator.start();
    const std::string blocked = std::string(sim::kLateVerificationPrefix) + "3";
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "3", "--delay", "0", "--cooldown", "0.05", "--retries", "2",
                             "--db", path("list.db").string(), "sim-results-20", blocked, "abc"});
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    const auto started = std::chrono::steady_clock::now();
    const Finished first = run(args);
    EXPECT_EQ(first.status, 4) << first.err;
    // Cool-downs of 0.05 s and then 0.1 s: doubled.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    EXPECT_NE(first.err.find("verification"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("until "), std::string::npos) << first.err;
    {
        store::ResultsDatabase database = store::ResultsDatabase::openForReading(path("list.db"));
        const auto keywords = database.keywords();
        ASSERT_EQ(keywords.size(), 3U);
        EXPECT_EQ(keywords[0].state, store::KeywordState::kDone);
        EXPECT_EQ(keywords[1].state, store::KeywordState::kBlocked);
        EXPECT_EQ(keywords[1].pagesDone, 1);
        // A blocked keyword does not end the list: the next one still runs.
        EXPECT_EQ(keywords[2].state, store::KeywordState::kDone);
    }
    std::size_t askedForPageTwo = 0;
    for (const auto& request : simulator.requests()) {
        askedForPageTwo += request.target.find("wd=" + blocked) != std::string::npos &&
                           request.target.find("pn=10") != std::string::npos;
    }
    EXPECT_EQ(askedForPageTwo, 3U);  // once, then after each of the two cool-downs

    args.emplace_back("--resume");
    const Finished resumed = run(args);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    store::ResultsDatabase database = store::ResultsDatabase::openForReading(path("list.db"));
    for (const auto& keyword : database.keywords()) {
        EXPECT_EQ(keyword.state, store::KeywordState::kDone) << keyword.text;
    }
    EXPECT_EQ(database.rowCount(), 20 + 30 + 30);
}

// One request at a time in today's profile, and several at once (the page fetched ahead is the
// security check) in the legacy profile.
INSTANTIATE_TEST_SUITE_P(Runs, VerificationMidListTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--profile", "classic",
                                                                    "--parallel", "4"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& row) {
                             return row.param.empty() ? std::string("OneAtATime")
                                                      : std::string("ClassicFourAtOnce");
                         });

// Ctrl-C is a stop, not a success: one line says so, the exit status is 130, the status object
// says "stopped", and the keyword under way is left to --resume; in a cool-down as on a page.
TEST_F(HarvestTest, CtrlCStopsWithStatus130AndLeavesTheKeywordResumable) {
    sim::SearchSimulator simulator(sim::SimulatorOptions{.latency = 30ms});
    simulator.start();
    struct Case {
        const char* name;
        std::string keyword;
        std::string waitFor;  // on standard error before Ctrl-C; else three requests
        bool resumeFinishes;
    } cases[] = {
        {"on a page", "sim-results-50", "", true},
        {"in a cool-down", std::string(sim::kVerificationKeyword), "waiting", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.clearRequests();
        const fs::path database = path(std::to_string(&c - cases) + ".db");
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(), {"--pages", "5", "--delay", "0", "--cooldown", "60", "--jsonl",
                                 "--db", database.string(), c.keyword});
        const pid_t pid = spawn(args);
        ASSERT_GT(pid, 0);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until &&
               (c.waitFor.empty()
                    ? simulator.requests().size() < 3
                    : FileText(path("stderr")).find(c.waitFor) == std::string::npos)) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        const Finished stopped = wait(pid);
        EXPECT_EQ(stopped.status, 130) << stopped.err;
        EXPECT_NE(stopped.err.find("tavrinel: stopping after the page under way"),
                  std::string::npos)
            << stopped.err;
        EXPECT_NE(stopped.out.find("{\"status\":\"stopped\""), std::string::npos) << stopped.out;
        {
            store::ResultsDatabase db = store::ResultsDatabase::openForReading(database);
            const auto unfinished = db.keywordsToResume();
            ASSERT_EQ(unfinished.size(), 1U);
            EXPECT_NE(unfinished[0].state, store::KeywordState::kBlocked);
            EXPECT_NE(unfinished[0].state, store::KeywordState::kFailed);
        }
        if (c.resumeFinishes) {
            args.emplace_back("--resume");
            const Finished resumed = run(args);
            EXPECT_EQ(resumed.status, 0) << resumed.err;
            EXPECT_EQ(store::ResultsDatabase::openForReading(database).rowCount(), 50);
        }
    }
}

TEST_F(HarvestTest, PacingKeepsEveryEngineRequestAtLeastTheDelayApart) {
    sim::SearchSimulator simulator;
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "1", "--delay", "0.1-0.12", "甲", "乙"});
    ASSERT_EQ(run(args).status, 0);
    std::vector<sim::RecordedRequest> requests = simulator.requests();
    ASSERT_GE(requests.size(), 8U);
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.receivedAt < b.receivedAt; });
    // The pacer spaces request starts, which the engine sees only as arrivals: one request slow
    // to arrive (a busy machine, a sanitizer) brings it closer to the next. Counted from the
    // first arrival, though, request i comes at least i delays later, less that first
    // request's own way in; a missing wait anywhere falls short of it from there on.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_GE(requests[i].receivedAt - requests[0].receivedAt,
                  static_cast<long>(i) * 100ms - 50ms)
            << "request " << i << ": " << requests[i].target;
    }
}

TEST_F(HarvestTest, EveryRequestGoesThroughTheProxyWithTheGivenCookiesAndNoCredentialLeaks) {
    // The simulator reads absolute request targets as a proxy receives them, so it stands in
    // for a proxy that records: the engine's own host does not even resolve.
    sim::SearchSimulator proxy(sim::SimulatorOptions{.resultCount = 25});
    proxy.start();
    WriteFile(path("cookies.txt"),
              "# Netscape HTTP Cookie File\n"
              "engine.invalid\tFALSE\t/\tFALSE\t0\tBAIDUID\tfromfile42\n");
    const std::string proxyUrl =
        "http://harvester:s3cr3t-pw@127.0.0.1:" + std::to_string(proxy.port());
    const Finished finished =
        run({"collect", "--template", "http://engine.invalid/s?wd={关键字}&ie=utf-8", "--site-root",
             "http://engine.invalid", "--pages", "2", "--proxy", proxyUrl, "--cookie-file",
             path("cookies.txt").string(), "--cookie", "BDUSS=given7; x=y", "--save-cookies",
             path("saved.txt").string(), "--db", path("p.db").string(), "--keyword-column", "甲"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out.find("甲\t1\t"), 0U) << finished.out;
    const auto requests = proxy.requests();
    ASSERT_GE(requests.size(), 3U);
    for (const auto& request : requests) {
        EXPECT_TRUE(request.target.starts_with("http://")) << request.target;
        EXPECT_TRUE(request.hasHeader("Proxy-Authorization")) << request.target;
        if (sim::TargetPath(request.target) == "/s") {
            EXPECT_NE(request.header("Cookie").find("BAIDUID=fromfile42"), std::string::npos);
            EXPECT_NE(request.header("Cookie").find("BDUSS=given7"), std::string::npos);
        }
    }
    EXPECT_NE(FileText(path("saved.txt")).find("fromfile42"), std::string::npos);
    for (const std::string& text : {finished.out, finished.err, FileText(path("p.db"))}) {
        EXPECT_EQ(text.find("s3cr3t-pw"), std::string::npos);
    }
}

// A proxy curl would refuse is refused before the first request, named without its user and
// password, whether it comes from --proxy or from the settings file.
struct BadProxy {
    std::string name;
    std::string proxy;
    std::string shown;  // in the message
};

class BadProxyTest : public HarvestTest,
                     public ::testing::WithParamInterface<std::tuple<BadProxy, bool>> {};

TEST_P(BadProxyTest, IsAUsageErrorThatNeverShowsThePassword) {
    const auto& [input, fromSettingsFile] = GetParam();
    sim::SearchSimulator simulator;
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "1", "--jsonl", "--db", path("p.db").string(), "甲"});
    if (fromSettingsFile) {
        fs::create_directories(path("tavrinel"));
        WriteFile(path("tavrinel") / "tavrinel.toml", "proxy = \"" + input.proxy + "\"\n");
    } else {
        args.insert(args.end(), {"--proxy", input.proxy});
    }
    const Finished finished = run(args);
    EXPECT_EQ(finished.status, 2) << finished.err;
    EXPECT_NE(finished.err.find("tavrinel: the proxy \"" + input.shown + "\" cannot be used: "),
              std::string::npos)
        << finished.err;
    EXPECT_TRUE(simulator.requests().empty());
    for (const std::string& text : {finished.out, finished.err, FileText(path("p.db"))}) {
        EXPECT_EQ(text.find("cr3t"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Harvest, BadProxyTest,
    ::testing::Combine(
        ::testing::Values(BadProxy{"TrailingBlank", "http://harvester:s3cr3t@127.0.0.1:8080 ",
                                   "http://***:***@127.0.0.1:8080 "},
                          BadProxy{"Ftp", "ftp://harvester:s3cr3t@127.0.0.1:21",
                                   "ftp://***:***@127.0.0.1:21"},
                          BadProxy{"MalformedHost", "socks5h://harvester:s3cr3t@[::1:1080",
                                   "socks5h://***:***@[::1:1080"},
                          BadProxy{"SlashInPassword", "socks5h://harvester:s3/cr3t@127.0.0.1:1080",
                                   "socks5h://***:***@127.0.0.1:1080"},
                          BadProxy{"AtInPassword", "http://harvester:s3@cr3t@127.0.0.1:8080",
                                   "http://***:***@127.0.0.1:8080"},
                          BadProxy{"PortZero", "http://harvester:s3cr3t@127.0.0.1:0",
                                   "http://***:***@127.0.0.1:0"}),
        ::testing::Bool()),
    [](const auto& testCase) {
        return std::get<0>(testCase.param).name +
               (std::get<1>(testCase.param) ? "InSettingsFile" : "AsOption");
    });

// a.a.a… of the given number of parts.
std::string DottedKey(std::size_t parts) {
    std::string key = "a";
    for (std::size_t i = 1; i < parts; ++i) {
        key += ".a";
    }
    return key;
}

struct BadInput {
    std::string name;
    std::string keywordFile;    // bytes of a keyword file, when the case has one
    std::string databaseBytes;  // bytes of an existing database file, when the case has one
    std::string settings;       // a settings file, when the case has one
    std::string expected;       // in the message
};

class BadInputTest : public HarvestTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, IsAClearErrorAndLeavesFilesAsTheyWere) {
    const BadInput& input = GetParam();
    std::vector<std::string> args{"collect", "--template", "http://127.0.0.1:9/s?wd={关键字}",
                                  "--pages", "1"};
    if (!input.keywordFile.empty()) {
        WriteFile(path("k.txt"), input.keywordFile);
        args.insert(args.end(), {"--keywords", path("k.txt").string()});
    } else {
        args.emplace_back("甲");
    }
    if (!input.databaseBytes.empty()) {
        WriteFile(path("d.db"), input.databaseBytes);
        args.insert(args.end(), {"--db", path("d.db").string()});
    }
    if (!input.settings.empty()) {
        fs::create_directories(path("tavrinel"));
        WriteFile(path("tavrinel") / "tavrinel.toml", input.settings);
    }
    const Finished finished = run(args);
    EXPECT_EQ(finished.status, 2) << finished.err;
    EXPECT_NE(finished.err.find(input.expected), std::string::npos) << finished.err;
    if (!input.databaseBytes.empty()) {
        EXPECT_EQ(FileText(path("d.db")), input.databaseBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Harvest, BadInputTest,
    ::testing::Values(
        BadInput{"EmptyKeywordFile", "\n# nothing\n  \n", "", "", "k.txt"},
        BadInput{"KeywordFileOfInvalidBytes", std::string("\xff\xfe\x80\x81\xff\n", 6), "", "",
                 "k.txt"},
        BadInput{"KeywordLineInNeitherEncoding", "中文\n\xD6\xD0\n\x80\n", "", "",
                 "k.txt: line 3 is neither UTF-8 nor GB18030"},
        BadInput{"NotSqlite", "", "this is a text file, not a database\n", "", "d.db"},
        BadInput{"InvalidSettingsFile", "", "", "delay = \"2-1\"\n", "tavrinel.toml:1"},
        BadInput{"UnknownSettingsKey", "", "", "retries = 3\nproxxy = \"x\"\n", "tavrinel.toml:2"},
        BadInput{"DeeplyDottedSettingsKey", "", "", "retries = 3\n" + DottedKey(40'000) + " = 1\n",
                 "tavrinel.toml:2: a key of more than 32 dotted parts"},
        BadInput{"DeeplyNestedSettingsValue", "", "",
                 "x = " + std::string(40'000, '[') + std::string(40'000, ']') + "\n",
                 "tavrinel.toml:1: values nested more than 32 levels deep"}),
    [](const auto& testCase) { return testCase.param.name; });

// The name a second harvest gives the database of a first one that runs: the same, or another
// name of the same file. The lock goes with the file, and the refusal names the first's path.
struct DatabaseName {
    std::string name;
    void (*make)(const fs::path& database, const fs::path& other);  // null: the same name

    friend void PrintTo(const DatabaseName& c, std::ostream* out) { *out << c.name; }
};

class SecondHarvestTest : public HarvestTest, public ::testing::WithParamInterface<DatabaseName> {};

TEST_P(SecondHarvestTest, IsRefusedWhileTheFirstRunsNamingItsDatabase) {
    sim::SearchSimulator slow(sim::SimulatorOptions{.latency = 50ms});
    slow.start();
    std::vector<std::string> args = engine(slow);
    args.insert(args.end(), {"--pages", "3", "--db", path("shared.db").string(), "甲"});
    const pid_t first = spawn(args);
    ASSERT_TRUE(slow.waitForRequests(1, 5s));
    if (GetParam().make != nullptr) {
        GetParam().make(path("shared.db"), path("other.db"));
        args[args.size() - 2] = path("other.db").string();
    }
    args.back() = "乙";
    const pid_t second = spawn(args);
    const Finished refused = wait(second);
    ::kill(first, SIGKILL);
    wait(first);
    EXPECT_EQ(refused.status, 2);
    // Under another name, the first's path comes from where it is recorded on the file.
    if (GetParam().make == nullptr || test_support::KeepsUserAttributes(path(""))) {
        EXPECT_NE(refused.err.find("shared.db"), std::string::npos) << refused.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Harvest, SecondHarvestTest,
    ::testing::Values(DatabaseName{"SameName", nullptr},
                      DatabaseName{"HardLink",
                                   [](const fs::path& database, const fs::path& other) {
                                       fs::create_hard_link(database, other);
                                   }},
                      DatabaseName{"SymbolicLink",
                                   [](const fs::path& database, const fs::path& other) {
                                       fs::create_symlink(database.filename(), other);
                                   }}),
    [](const auto& testCase) { return testCase.param.name; });

// Input without end, as a file or on standard input, is refused at the line that shows it,
// before memory runs out.
TEST_F(HarvestTest, KeywordInputWithoutEndIsAUsageErrorNamingTheLine) {
    const struct {
        const char* keywords;
        const char* input;
        const char* expected;
    } cases[] = {
        {"/dev/zero", "/dev/null", "tavrinel: /dev/zero: line 1 holds a NUL byte"},
        {"-", "/dev/zero", "tavrinel: standard input: line 1 holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keywords);
        const Finished finished = run(
            {"collect", "--template", "http://127.0.0.1:9/s?wd={关键字}", "--keywords", c.keywords},
            c.input);
        EXPECT_EQ(finished.status, 2) << finished.err;
        EXPECT_NE(finished.err.find(c.expected), std::string::npos) << finished.err;
    }
}

TEST_F(HarvestTest, SettingsFileSuppliesDatabaseAndDelayAndOptionsOverrideIt) {
    sim::SearchSimulator simulator(sim::SimulatorOptions{.resultCount = 25});
    simulator.start();
    fs::create_directories(path("tavrinel"));
    WriteFile(path("tavrinel") / "tavrinel.toml",
              "db = \"from-settings.db\"\ndelay = \"0\"\nsearch_template = \"" +
                  simulator.searchUrlTemplate() + "\"\nsite_root = \"" + simulator.siteRoot() +
                  "\"\n");
    const Finished finished = run({"collect", "--pages", "1", "甲", "乙"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_TRUE(fs::exists(path("tavrinel") / "from-settings.db"));
    EXPECT_EQ(finished.out.find("甲\t1\t"), 0U) << finished.out;

    const Finished exported =
        run({"export", "--db", (path("tavrinel") / "from-settings.db").string(), "--rows",
             path("rows.txt").string(), "--encoding", "utf-8", "--keyword", "乙"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string rows = FileText(path("rows.txt"));
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows.find("甲"), std::string::npos);
}

}  // namespace
}  // namespace tavrinel::cli
