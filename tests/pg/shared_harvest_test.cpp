// Several `tavrinel collect` processes on one PostgreSQL database and one simulated engine: the
// queue hands every keyword out once, a killed worker's keyword goes on elsewhere, a blocked one
// moves to a worker with other addresses, a shared proxy keeps its spacing, and the server may
// go away for a while.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/search_simulator.h"
#include "store/pg_results_store.h"
#include "support/pg_test_server.h"
#include "support/test_proxy.h"
#include "test_paths.h"

extern char** environ;

namespace tavrinel {
namespace {

using test_support::PgDatabaseTest;
using test_support::PgQueryOne;

// A folder of its own for a test's files, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrinel-shared-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name) << content;
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

// A `tavrinel` process whose output goes to files.
class Worker {
  public:
    Worker(std::vector<std::string> args, const std::filesystem::path& folder, int number)
        : out_(folder / ("out" + std::to_string(number))),
          err_(folder / ("err" + std::to_string(number))) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        args.insert(args.begin(), TAVRINEL_BINARY);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TAVRINEL_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Worker() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }
    // The exit status; 128 + the signal for a killed process. Gives up after five minutes (a
    // sanitizer's build is slow).
    int wait() {
        if (status_ >= 0) {
            return status_;
        }
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = 999;
        return status_;
    }
    std::string out() const { return Read(out_); }
    std::string err() const { return Read(err_); }

  private:
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

class SharedHarvestTest : public PgDatabaseTest {
  protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The tables at once, so that the test can look before a worker made them.
        store::PgResultsStore::open(dbUrl(), true);
        simulator_ = std::make_unique<sim::SearchSimulator>(options());
        simulator_->start();
    }
    void TearDown() override { simulator_.reset(); }
    virtual sim::SimulatorOptions options() { return {}; }

    // collect on the simulator into the test's database, a keyword list from keywords.
    std::vector<std::string> collect(const std::string& keywordsFile, int pages,
                                     std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"collect",
                                         "--db",
                                         dbUrl(),
                                         "--keywords",
                                         keywordsFile,
                                         "--pages",
                                         std::to_string(pages),
                                         "--template",
                                         simulator_->searchUrlTemplate(),
                                         "--site-root",
                                         simulator_->siteRoot(),
                                         "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string query(const std::string& sql) { return PgQueryOne(dbUrl(), sql); }

    // Every keyword done, each with pages 1..pages of ten rows, none twice.
    void expectEveryKeywordOnce(int keywords, int pages) {
        EXPECT_EQ(query("SELECT count(*) FROM keywords WHERE state = 'done'"),
                  std::to_string(keywords));
        EXPECT_EQ(query("SELECT count(*) FROM rows"), std::to_string(keywords * pages * 10));
        EXPECT_EQ(query("SELECT count(*) FROM (SELECT keyword_id, page FROM rows "
                        "GROUP BY 1, 2 HAVING count(*) <> 10 OR min(position) <> 1) AS odd"),
                  "0");
        EXPECT_EQ(query("SELECT count(*) FROM keywords k WHERE pages_done <> " +
                        std::to_string(pages) + " OR (SELECT count(DISTINCT page) FROM rows r " +
                        "WHERE r.keyword_id = k.id) <> " + std::to_string(pages)),
                  "0");
    }

    std::unique_ptr<sim::SearchSimulator> simulator_;
    TempFolder folder_;
};

std::string KeywordList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += "keyword" + std::to_string(i) + "\n";
    }
    return list;
}

TEST_F(SharedHarvestTest, ThreeWorkersOneKilledAtRandomLeaveEveryKeywordDoneOnce) {
    constexpr int kKeywords = 6;
    constexpr int kPages = 2;
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test_support::PgTestDatabase database;
        const std::string list = folder_.write("list", KeywordList(kKeywords));
        auto args = collect(list, kPages, {"--delay", "0.01-0.03"});
        std::replace(args.begin(), args.end(), dbUrl(), database.url());
        std::vector<std::unique_ptr<Worker>> workers;
        for (int i = 0; i < 3; ++i) {
            workers.push_back(std::make_unique<Worker>(args, folder_.path(), i));
        }
        const int victim = static_cast<int>(random() % 3);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1000)(random)));
        workers[static_cast<std::size_t>(victim)]->kill();
        for (int i = 0; i < 3; ++i) {
            if (i != victim) {
                EXPECT_EQ(workers[static_cast<std::size_t>(i)]->wait(), 0)
                    << workers[static_cast<std::size_t>(i)]->err();
            }
        }
        const auto rows = [&](const std::string& sql) { return PgQueryOne(database.url(), sql); };
        EXPECT_EQ(rows("SELECT count(*) FROM keywords WHERE state = 'done'"),
                  std::to_string(kKeywords));
        EXPECT_EQ(rows("SELECT count(*) FROM rows"), std::to_string(kKeywords * kPages * 10));
        EXPECT_EQ(rows("SELECT count(*) FROM keywords k WHERE (SELECT count(DISTINCT page) "
                       "FROM rows r WHERE r.keyword_id = k.id) <> " +
                       std::to_string(kPages)),
                  "0");
        EXPECT_EQ(rows("SELECT count(*) FROM keywords WHERE claimed_by IS NOT NULL AND "
                       "state = 'done'"),
                  "0");
    }
}

TEST_F(SharedHarvestTest, AnUnreachableServerEndsWithExitSixNamingItButNotItsPassword) {
    const std::string url = "postgresql://tavrinel:s3cret@127.0.0.1:1/harvest";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"collect", "k", "--db", url, "--template",
                                   simulator_->searchUrlTemplate(), "--site-root",
                                   simulator_->siteRoot()},
          std::vector<std::string>{"status", "--db", url},
          std::vector<std::string>{"export", "--db", url, "--domains", "-"},
          std::vector<std::string>{"collect", "k", "--db", "mysql://u:s3cret@h/d"}}) {
        SCOPED_TRACE(args[0] + " " + args.back());
        Worker worker(args, folder_.path(), 0);
        EXPECT_EQ(worker.wait(), 6);
        EXPECT_EQ(worker.out(), "");
        const std::string err = worker.err();
        EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
        EXPECT_TRUE(err.find("127.0.0.1:1/harvest") != std::string::npos ||
                    err.find("mysql://") != std::string::npos)
            << err;
    }
    EXPECT_EQ(simulator_->requests().size(), 0U) << "nothing asked";
}

class BlockedAddressTest : public SharedHarvestTest {
  protected:
    sim::SimulatorOptions options() override {
        sim::SimulatorOptions options;
        options.refusedAddresses = {"127.0.0.2"};
        return options;
    }
};

TEST_F(BlockedAddressTest, AKeywordBlockedOnOneWorkerIsFinishedByAnother) {
    const std::string list = folder_.write("list", "only\n");
    Worker blocked(collect(list, 2,
                           {"--proxies", folder_.write("a", "source:127.0.0.2\n"), "--cooldown",
                            "60", "--max-wait", "1"}),
                   folder_.path(), 0);
    // The first worker meets the verification and hands the keyword on before the other starts.
    for (int i = 0; i < 200 && query("SELECT verifications FROM keywords") != "1"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(query("SELECT verifications FROM keywords"), "1") << blocked.err();
    Worker free(collect(list, 2, {"--proxies", folder_.write("b", "source:127.0.0.3\n")}),
                folder_.path(), 1);
    EXPECT_EQ(free.wait(), 0) << free.err();
    EXPECT_NE(blocked.wait(), 0);
    EXPECT_NE(blocked.err().find("left to another worker"), std::string::npos) << blocked.err();
    expectEveryKeywordOnce(1, 2);
    EXPECT_EQ(query("SELECT array_length(failed_on, 1) FROM keywords"), "1");
}

TEST_F(SharedHarvestTest, TwoWorkersBehindOneSharedProxyKeepItsSpacing) {
    test_support::TestProxy proxy;
    const std::string proxies = folder_.write("proxies", proxy.url() + "\n");
    const std::string list = folder_.write("list", KeywordList(2));
    const auto args = collect(list, 1, {"--proxies", proxies, "--delay", "0.3"});
    Worker first(args, folder_.path(), 0);
    Worker second(args, folder_.path(), 1);
    EXPECT_EQ(first.wait(), 0) << first.err();
    EXPECT_EQ(second.wait(), 0) << second.err();
    expectEveryKeywordOnce(2, 1);

    // Every request of either worker through the proxy: result pages and redirect links.
    std::vector<std::chrono::steady_clock::time_point> asked;
    for (const sim::RecordedRequest& request : simulator_->requests()) {
        const std::string_view path = sim::TargetPath(request.target);
        if (path == "/s" || path == "/link") {
            asked.push_back(request.receivedAt);
        }
    }
    std::sort(asked.begin(), asked.end());
    ASSERT_GT(asked.size(), 20U);
    // Turns are 300 ms apart; a doubled rate would give 150 ms. Arrival on the simulator may
    // lag its turn under a sanitizer's load (a gap of 249.6 ms was seen), hence 200 ms.
    for (std::size_t i = 1; i < asked.size(); ++i) {
        EXPECT_GE(asked[i] - asked[i - 1], std::chrono::milliseconds(200))
            << "request " << i << " came too soon after the one before";
    }
}

TEST_F(SharedHarvestTest, MergedSqliteHarvestsEqualAHarvestMadeStraightIntoTheServer) {
    const std::string first = (folder_.path() / "a.db").string();
    const std::string second = (folder_.path() / "b.db").string();
    const auto harvest = [&](const std::string& list, const std::string& database) {
        auto args = collect(folder_.write("list", list), 2, {"--delay", "0"});
        std::replace(args.begin(), args.end(), dbUrl(), database);
        Worker worker(args, folder_.path(), 0);
        EXPECT_EQ(worker.wait(), 0) << worker.err();
    };
    harvest("alpha\nbeta\n", first);
    harvest("gamma\n", second);
    test_support::PgTestDatabase straight;
    harvest("alpha\nbeta\ngamma\n", straight.url());

    for (int time = 0; time < 2; ++time) {
        Worker merge({"merge", "--into", dbUrl(), first, second}, folder_.path(), 1);
        EXPECT_EQ(merge.wait(), 0) << merge.err();
    }
    const auto exported = [&](const std::vector<std::string>& databases) {
        std::vector<std::string> args = {"export", "--rows", "-", "--encoding", "utf-8"};
        for (const std::string& database : databases) {
            args.insert(args.end(), {"--db", database});
        }
        Worker exporter(args, folder_.path(), 2);
        EXPECT_EQ(exporter.wait(), 0) << exporter.err();
        return exporter.out();
    };
    const std::string direct = exported({straight.url()});
    EXPECT_GT(std::count(direct.begin(), direct.end(), '\n'), 20);
    EXPECT_EQ(exported({dbUrl()}), direct) << "merged twice, stored once";
    EXPECT_EQ(exported({first, second}), direct) << "two files export as one";
    EXPECT_EQ(exported({first, dbUrl()}), direct) << "a file and a server de-duplicate together";
    EXPECT_EQ(query("SELECT string_agg(state || ':' || pages_done, ',' ORDER BY id) "
                    "FROM keywords"),
              "done:2,done:2,done:2");
    EXPECT_EQ(query("SELECT count(*) FROM seen_results"),
              PgQueryOne(straight.url(), "SELECT count(*) FROM seen_results"));

    Worker wrongTarget({"merge", "--into", first, second}, folder_.path(), 3);
    EXPECT_EQ(wrongTarget.wait(), 6);
}

// The server restarted under running workers: these run alone (see tests/pg/CMakeLists.txt).
using SharedHarvestOutage = SharedHarvestTest;

TEST_F(SharedHarvestOutage, WorkersWaitForARestartedServerAndGoOn) {
    const std::string list = folder_.write("list", KeywordList(4));
    const auto args = collect(list, 3, {"--delay", "0.2-0.3", "--db-wait", "60"});
    Worker first(args, folder_.path(), 0);
    Worker second(args, folder_.path(), 1);
    for (int i = 0; i < 200 && query("SELECT count(*) FROM rows") == "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    test_support::RestartPgServer();
    EXPECT_EQ(first.wait(), 0) << first.err();
    EXPECT_EQ(second.wait(), 0) << second.err();
    expectEveryKeywordOnce(4, 3);
}

}  // namespace
}  // namespace tavrinel
