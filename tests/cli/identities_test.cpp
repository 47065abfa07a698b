// Harvests spread over several identities, through the real executable against a simulator
// that rations result pages per client address: 127.0.0.2 and up stand for other machines.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest_fixture.h"
#include "sim/search_simulator.h"
#include "store/results_database.h"
#include "support/test_proxy.h"

namespace tavrinel::cli {
namespace {

using namespace std::chrono_literals;

class IdentitiesTest : public HarvestTest {
  protected:
    // A proxies file of these lines.
    std::string proxies(const std::vector<std::string>& lines) {
        std::string text = "# identities of this test\n\n";
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        const fs::path file = path("proxies.txt");
        WriteFile(file, text);
        return file.string();
    }

    // "source:127.0.0.2" and on, count of them.
    static std::vector<std::string> sources(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back("source:127.0.0." + std::to_string(i + 2));
        }
        return lines;
    }

    static std::vector<std::string> keywords(int count) {
        std::vector<std::string> words;
        for (int i = 0; i < count; ++i) {
            words.push_back("keyword-" + std::to_string(i));
        }
        return words;
    }
};

// Result pages asked per client address.
std::map<std::string, int> PagesByAddress(const sim::SearchSimulator& simulator) {
    std::map<std::string, int> pages;
    for (const sim::RecordedRequest& request : simulator.requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            ++pages[request.clientAddress];
        }
    }
    return pages;
}

// Six keywords of three pages (18 pages) against eight pages an address: one identity meets
// the verification and, with nothing to wait for within --max-wait, ends with exit 4; three
// finish the list with every row, each within its ration.
TEST_F(IdentitiesTest, AListOneIdentityCannotFinishThreeDo) {
    for (const int count : {1, 3}) {
        SCOPED_TRACE(std::to_string(count) + " identities");
        sim::SearchSimulator simulator(
            {.resultCount = 30, .limitPages = 8, .limitWindow = 600s, .penalty = 600s});
        simulator.start();
        const fs::path database = path(std::to_string(count) + ".db");
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(),
                    {"--pages", "3", "--delay", "0", "--cooldown", "600", "--max-wait", "1", "--db",
                     database.string(), "--proxies", proxies(sources(count))});
        for (const std::string& keyword : keywords(6)) {
            args.push_back(keyword);
        }
        const Finished finished = run(args);
        const std::map<std::string, int> pages = PagesByAddress(simulator);
        if (count == 1) {
            EXPECT_EQ(finished.status, 4) << finished.err;
            EXPECT_NE(finished.err.find("--max-wait"), std::string::npos) << finished.err;
            EXPECT_LT(StoredRows(database).size(), 180U);
        } else {
            EXPECT_EQ(finished.status, 0) << finished.err;
            EXPECT_EQ(StoredRows(database).size(), 180U);
            EXPECT_EQ(pages.size(), 3U);
        }
        for (const auto& [address, asked] : pages) {
            EXPECT_TRUE(address == "127.0.0.2" || address == "127.0.0.3" || address == "127.0.0.4")
                << address;
        }
    }
}

// An identity the engine always refuses is set aside for its cool-down of ten minutes, and
// the others finish the list without waiting for it.
TEST_F(IdentitiesTest, AnIdentityAlwaysRefusedIsSetAsideWhileTheOthersFinish) {
    sim::SearchSimulator simulator({.resultCount = 20, .refusedAddresses = {"127.0.0.2"}});
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "2", "--delay", "0", "--cooldown", "600", "--max-wait", "5",
                             "--jsonl", "--proxies", proxies(sources(3))});
    for (const std::string& keyword : keywords(4)) {
        args.push_back(keyword);
    }
    const Finished finished = run(args);
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.err.find("waiting until"), std::string::npos) << finished.err;
    std::size_t rows = 0;
    for (std::size_t at = finished.out.find("{\"keyword\""); at != std::string::npos;
         at = finished.out.find("{\"keyword\"", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 80U);
    EXPECT_NE(finished.out.find("{\"identity\":\"source:127.0.0.2\",\"requests\":"),
              std::string::npos);
    EXPECT_NE(finished.out.find("\"state\":\"cooling\"}"), std::string::npos) << finished.out;
}

// A proxy that refuses connections is dead and left while the others go on; when every
// identity is dead the run ends with exit 5 naming them. Credentials appear nowhere.
TEST_F(IdentitiesTest, ADeadProxyIsNamedAndLeftAndEveryOneDeadEndsTheRun) {
    sim::SearchSimulator simulator({.resultCount = 20});
    simulator.start();
    test_support::TestProxy dead({.user = "harvester",
                                  .password = "s3cr3t-pw",
                                  .fault = test_support::ProxyFault::kRefusesConnections});
    test_support::TestProxy alsoDead({.fault = test_support::ProxyFault::kRefusesConnections});
    {
        std::vector<std::string> args = engine(simulator);
        std::vector<std::string> lines = sources(2);
        lines.insert(lines.begin(), dead.url());
        args.insert(args.end(),
                    {"--pages", "2", "--delay", "0", "--jsonl", "--db", path("some.db").string(),
                     "--save-cookies", path("cookies").string(), "--proxies", proxies(lines)});
        for (const std::string& keyword : keywords(3)) {
            args.push_back(keyword);
        }
        const Finished finished = run(args);
        EXPECT_EQ(finished.status, 0) << finished.err;
        EXPECT_EQ(StoredRows(path("some.db")).size(), 60U);
        EXPECT_NE(finished.out.find("{\"identity\":\"" +
                                    dead.urlWithoutCredentials().insert(7, "***:***@") +
                                    "\",\"requests\":"),
                  std::string::npos)
            << finished.out;
        EXPECT_NE(finished.out.find("\"state\":\"dead\"}"), std::string::npos) << finished.out;
        EXPECT_NE(finished.err.find("identity http://***:***@127.0.0.1:" +
                                    std::to_string(dead.port()) + " failed"),
                  std::string::npos)
            << finished.err;
        std::string everything =
            finished.out + finished.err + FileText(path("some.db")) + FileText(path("some.db-wal"));
        for (const auto& entry : fs::directory_iterator(path("cookies"))) {
            everything += entry.path().filename().string() + FileText(entry.path());
        }
        EXPECT_EQ(everything.find("s3cr3t-pw"), std::string::npos);
        EXPECT_EQ(everything.find("harvester"), std::string::npos);
        EXPECT_EQ(std::distance(fs::directory_iterator(path("cookies")), fs::directory_iterator()),
                  3);
    }
    simulator.clearRequests();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(),
                {"--pages", "2", "--delay", "0", "--proxies", proxies({dead.url(), alsoDead.url()}),
                 "sim-results-20-a", "sim-results-20-b"});
    const Finished finished = run(args);
    EXPECT_EQ(finished.status, 5) << finished.err;
    EXPECT_NE(finished.err.find("every identity is dead"), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find(alsoDead.urlWithoutCredentials()), std::string::npos)
        << finished.err;
    EXPECT_EQ(finished.err.find("s3cr3t-pw"), std::string::npos);
    EXPECT_TRUE(simulator.requests().empty());
}

// --delay spaces the requests of each identity, not of the whole run: on the simulator's log
// the requests of one address are at least the delay apart, while the two addresses' requests
// interleave closer than that.
TEST_F(IdentitiesTest, PacingIsPerIdentity) {
    sim::SearchSimulator simulator({.resultCount = 20});
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "2", "--delay", "0.2", "--proxies", proxies(sources(2)),
                             "sim-results-20-a", "sim-results-20-b"});
    const Finished finished = run(args);
    ASSERT_EQ(finished.status, 0) << finished.err;
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> starts;
    std::vector<std::chrono::steady_clock::time_point> all;
    for (const sim::RecordedRequest& request : simulator.requests()) {
        starts[request.clientAddress].push_back(request.receivedAt);
        all.push_back(request.receivedAt);
    }
    ASSERT_EQ(starts.size(), 2U);
    const auto smallestGap = [](std::vector<std::chrono::steady_clock::time_point> times) {
        std::sort(times.begin(), times.end());
        std::chrono::steady_clock::duration gap = std::chrono::hours(1);
        for (std::size_t i = 1; i < times.size(); ++i) {
            gap = std::min(gap, times[i] - times[i - 1]);
        }
        return gap;
    };
    for (const auto& [address, times] : starts) {
        SCOPED_TRACE(address);
        EXPECT_GE(times.size(), 3U);
        // Under the delay: the simulator notes a request when its head is in, and the time
        // from the pacer's turn to that varies (tens of ms in a sanitizer build on a busy
        // machine).
        EXPECT_GE(smallestGap(times), 150ms);
    }
    EXPECT_LT(smallestGap(all), 150ms);
}

// Killed at a random moment with several identities at work, then resumed: every keyword done,
// every row once.
TEST_F(IdentitiesTest, KilledAndResumedWithIdentitiesKeepsEveryRowOnce) {
    sim::SearchSimulator simulator({.resultCount = 30, .latency = 5ms});
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "3", "--delay", "0", "--parallel", "2", "--db",
                             path("killed.db").string(), "--proxies", proxies(sources(3))});
    for (const std::string& keyword : keywords(6)) {
        args.push_back(keyword);
    }
    const pid_t pid = spawn(args);
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (simulator.requestCount() < 40 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    ::kill(pid, SIGKILL);
    wait(pid);
    args.emplace_back("--resume");
    const Finished resumed = run(args);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const std::vector<StoredRow> rows = StoredRows(path("killed.db"));
    EXPECT_EQ(rows.size(), 180U);
    std::set<std::tuple<std::string, int, int>> places;
    for (const StoredRow& row : rows) {
        places.emplace(std::get<0>(row), std::get<1>(row), std::get<2>(row));
    }
    EXPECT_EQ(places.size(), rows.size()) << "a page recorded twice";
    for (const store::StoredKeyword& keyword :
         store::ResultsDatabase::openForReading(path("killed.db")).keywords()) {
        EXPECT_EQ(keyword.state, store::KeywordState::kDone) << keyword.text;
    }
}

// Ctrl-C with several keywords under way on several identities: one stop, status 130, every
// keyword left to --resume, which finishes them.
TEST_F(IdentitiesTest, CtrlCWithSeveralIdentitiesAtWorkStopsThemAll) {
    sim::SearchSimulator simulator({.resultCount = 50, .latency = 20ms});
    simulator.start();
    std::vector<std::string> args = engine(simulator);
    args.insert(args.end(), {"--pages", "5", "--delay", "0", "--parallel", "3", "--db",
                             path("stopped.db").string(), "--proxies", proxies(sources(3))});
    for (const std::string& keyword : keywords(4)) {
        args.push_back(keyword);
    }
    const pid_t pid = spawn(args);
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (simulator.requestCount() < 12 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    const Finished stopped = wait(pid);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    args.emplace_back("--resume");
    const Finished resumed = run(args);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(StoredRows(path("stopped.db")).size(), 200U);
}

// A proxies file that cannot be used is a usage error naming the file and the line, before
// any request.
TEST_F(IdentitiesTest, AProxiesFileThatCannotBeUsedIsAUsageErrorNamingTheLine) {
    sim::SearchSimulator simulator;
    simulator.start();
    struct Case {
        const char* name;
        std::string content;  // empty: no such file
        std::string said;     // after the file's name
    } cases[] = {
        {"missing", "", ": the proxies file cannot be read"},
        {"empty", "# nothing\n\n", ": the proxies file names no identity"},
        {"binary",
         std::string("direct\n\x7f"
                     "ELF\0\x01",
                     13),
         ":2: this is no text line"},
        {"no proxy", "direct\nproxy.example:3128\n", ":2: expected a proxy URL"},
        {"unsupported scheme", "ftp://u:pw@proxy.example:21\n",
         ":1: the proxy \"ftp://***:***@proxy.example:21\" cannot be used: its scheme"},
        {"no address", "source:localhost\n", ":1: \"localhost\" is no IPv4 or IPv6 address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = path(std::string(c.name) + ".txt");
        if (!c.content.empty()) {
            WriteFile(file, c.content);
        }
        std::vector<std::string> args = engine(simulator);
        args.insert(args.end(), {"--proxies", file.string(), "Morvesk"});
        const Finished finished = run(args);
        EXPECT_EQ(finished.status, 2);
        EXPECT_NE(finished.err.find("tavrinel: " + file.string() + c.said), std::string::npos)
            << finished.err;
        EXPECT_EQ(finished.err.find("pw@"), std::string::npos);
    }
    EXPECT_TRUE(simulator.requests().empty());
}

}  // namespace
}  // namespace tavrinel::cli
