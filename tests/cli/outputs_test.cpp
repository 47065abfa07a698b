// The files a harvest or an export writes besides standard output: refused before the first
// request when writing them would destroy a database or cannot succeed, written even when the
// results database fails during the run, and named in the lines that report them.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "full_disk_vfs.h"
#include "store/results_database.h"
#include "support/ordinary_user.h"
#include "support/simulator_test.h"

namespace tavrinel::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string BytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name under dir with what it is: the bytes of a file, the target of a link.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        contents[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry).string()
                         : entry.is_regular_file() ? BytesOf(entry.path())
                                                   : std::string("folder");
    }
    return contents;
}

// A results database with one keyword's page in it, closed again.
void MakeDatabase(const fs::path& file) {
    store::ResultsDatabase database = store::ResultsDatabase::openForWriting(file);
    const std::int64_t id = database.addKeywords(std::vector<text::Text>{"k"})[0];
    const std::vector<run::ResultRow> rows = {
        {.id = "1", .title = "t", .landingUrl = "http://a.example/", .domain = "a.example"}};
    database.commitPage(id, 1, rows, "", 1, store::KeywordState::kDone);
}

// An SQLite database of another program.
void MakeOtherDatabase(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('mine')", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

class OutputsTest : public test_support::CurrentSimulatorTest {
  protected:
    void SetUp() override {
        test_support::CurrentSimulatorTest::SetUp();
        dir_ = fs::temp_directory_path() /
               ("tavrinel-outputs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }

    static Outcome run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = RunCommandLine(args, out, err, {});
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }
    // A harvest against the simulator; args follow "collect".
    static Outcome collect(std::vector<std::string> args) {
        args.insert(args.begin(), "collect");
        for (const std::string& option : engineOptions()) {
            args.push_back(option);
        }
        return run(args);
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    fs::path path(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
};

// A file a run or an export would destroy or cannot write: refused with a usage error naming
// it and why, before any request and before anything in the folder changes.
struct RefusedOutput {
    std::string name;
    std::function<void(const fs::path& dir)> prepare;
    // The command line after "tavrinel", with {} for the test's folder.
    std::vector<std::string> args;
    std::vector<std::string> named;  // in the message, {} again for the folder

    friend void PrintTo(const RefusedOutput& c, std::ostream* out) { *out << c.name; }
};

class RefusedOutputTest : public OutputsTest,
                          public ::testing::WithParamInterface<RefusedOutput> {};

std::string InFolder(const std::string& text, const fs::path& dir) {
    const std::size_t at = text.find("{}");
    return at == std::string::npos ? text : text.substr(0, at) + dir.string() + text.substr(at + 2);
}

TEST_P(RefusedOutputTest, IsAUsageErrorBeforeAnyRequest) {
    const RefusedOutput& c = GetParam();
    c.prepare(dir_);
    const std::map<std::string, std::string> before = Contents(dir_);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(InFolder(arg, dir_));
    }
    if (args.front() == "collect") {
        const std::vector<std::string> engine = engineOptions();
        args.insert(args.end(), engine.begin(), engine.end());
    }

    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, kExitUsage) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tavrinel: ", 0), 0U) << outcome.err;
    for (const std::string& part : c.named) {
        EXPECT_TRUE(contains(outcome.err, InFolder(part, dir_))) << part << " in " << outcome.err;
    }
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(simulator().requests().empty());
    EXPECT_EQ(Contents(dir_), before);
}

const std::string kNoSuchFile = std::strerror(ENOENT);

INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusedOutputTest,
    ::testing::Values(
        RefusedOutput{"ExportOntoItsDatabase",
                      [](const fs::path& dir) { MakeDatabase(dir / "h.db"); },
                      {"export", "--db", "{}/h.db", "--rows", "{}/h.db"},
                      {"--rows", "{}/h.db"}},
        RefusedOutput{
            "ExportOntoAHardLinkOfOneOfItsDatabases",
            [](const fs::path& dir) {
                MakeDatabase(dir / "a.db");
                MakeDatabase(dir / "b.db");
                fs::create_hard_link(dir / "b.db", dir / "b-link.txt");
            },
            {"export", "--db", "{}/a.db", "--db", "{}/b.db", "--domains", "{}/b-link.txt"},
            {"--domains", "{}/b-link.txt", "{}/b.db"}},
        RefusedOutput{"DomainsOntoTheHarvestsDatabase",
                      [](const fs::path& dir) { MakeDatabase(dir / "h.db"); },
                      {"collect", "甲", "--db", "{}/h.db", "--domains", "{}/h.db"},
                      {"--domains", "{}/h.db"}},
        RefusedOutput{"RowsOntoTheDatabaseTheHarvestWouldCreate",
                      [](const fs::path&) {},
                      {"collect", "甲", "--db", "{}/new.db", "--rows", "{}/new.db"},
                      {"--rows", "{}/new.db"}},
        RefusedOutput{"RowsOntoAHardLinkOfAnEmptyDatabase",
                      [](const fs::path& dir) {
                          std::ofstream(dir / "empty.db").flush();  // SQLite takes it as new
                          fs::create_hard_link(dir / "empty.db", dir / "rows.txt");
                      },
                      {"collect", "甲", "--db", "{}/empty.db", "--rows", "{}/rows.txt"},
                      {"--rows", "{}/rows.txt", "{}/empty.db"}},
        RefusedOutput{"CookiesOntoASymbolicLinkOfTheDatabase",
                      [](const fs::path& dir) {
                          MakeDatabase(dir / "h.db");
                          fs::create_symlink("h.db", dir / "cookies.txt");
                      },
                      {"collect", "甲", "--db", "{}/h.db", "--save-cookies", "{}/cookies.txt"},
                      {"--save-cookies", "{}/cookies.txt"}},
        RefusedOutput{"DomainsOntoAnotherProgramsDatabase",
                      [](const fs::path& dir) { MakeOtherDatabase(dir / "notes.db"); },
                      {"collect", "甲", "--domains", "{}/notes.db"},
                      {"--domains", "{}/notes.db", "SQLite"}},
        RefusedOutput{"DomainsInAMissingFolder",
                      [](const fs::path&) {},
                      {"collect", "甲", "--domains", "{}/missing/d.txt"},
                      {"--domains", "{}/missing/d.txt", kNoSuchFile}},
        RefusedOutput{"RowsOntoAFolder",
                      [](const fs::path& dir) { fs::create_directory(dir / "sub"); },
                      {"collect", "甲", "--rows", "{}/sub"},
                      {"--rows", "{}/sub", std::strerror(EISDIR)}},
        RefusedOutput{"CookiesInAMissingFolder",
                      [](const fs::path&) {},
                      {"collect", "甲", "--save-cookies", "{}/missing/c.txt"},
                      {"--save-cookies", "{}/missing/c.txt", kNoSuchFile}},
        RefusedOutput{"ExportToAMissingFolder",
                      [](const fs::path& dir) { MakeDatabase(dir / "h.db"); },
                      {"export", "--db", "{}/h.db", "--domains", "{}/missing/d.txt"},
                      {"--domains", "{}/missing/d.txt", kNoSuchFile}}),
    [](const auto& testCase) { return testCase.param.name; });

// Where the user may not write, checked as the user: root writes anywhere.
TEST_F(OutputsTest, AnUnwritableTargetIsRefusedBeforeAnyRequest) {
    const std::optional<test_support::OrdinaryUser> user = test_support::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run the harvest as";
    }
    std::ofstream(path("read-only.txt")) << "precious";
    ::chmod(path("read-only.txt").c_str(), 0444);
    fs::create_directory(path("locked"));
    ::chmod(path("locked").c_str(), 0555);
    const std::string denied = std::strerror(EACCES);
    for (const fs::path& target : {path("read-only.txt"), path("locked") / "d.txt"}) {
        EXPECT_TRUE(test_support::RunAs(*user, [&] {
            const Outcome outcome = collect({"甲", "--domains", target.string()});
            return outcome.status == kExitUsage && contains(outcome.err, target.string()) &&
                   contains(outcome.err, denied);
        })) << target;
    }
    EXPECT_TRUE(simulator().requests().empty());
    EXPECT_EQ(BytesOf(path("read-only.txt")), "precious");
    EXPECT_FALSE(fs::exists(path("locked") / "d.txt"));
}

// Each export's line says which file it wrote; the window's text stays its first part.
TEST_F(OutputsTest, EachExportLineNamesItsFile) {
    const std::string keyword = sim::ResultsKeyword(12);
    const Outcome outcome = collect({keyword, "--quiet", "--pages", "1", "--domains",
                                     path("d.txt").string(), "--rows", path("r.txt").string()});
    ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
    const auto lines = [](const fs::path& file) {
        const std::string bytes = BytesOf(file);
        std::size_t count = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
             at = bytes.find("\r\n", at + 2)) {
            ++count;
        }
        return std::to_string(count);
    };
    for (const fs::path& file : {path("d.txt"), path("r.txt")}) {
        EXPECT_TRUE(contains(outcome.err,
                             "导出成功.去重复后：" + lines(file) + " 个 → " + file.string() + "\n"))
            << outcome.err;
    }
}

// The database fails while the rows are in memory: the exports and the cookies are written
// anyway, with every row the run printed, and the exit status says the database failed,
// naming it.
struct DatabaseFailure {
    std::string name;
    long commitsLeft;  // of those a run makes, counted from its end, that fail
    bool pagesLost;    // whether the database lacks rows the run printed

    friend void PrintTo(const DatabaseFailure& c, std::ostream* out) { *out << c.name; }
};

class DatabaseFailureTest : public OutputsTest,
                            public ::testing::WithParamInterface<DatabaseFailure> {};

TEST_P(DatabaseFailureTest, StillWritesTheExportsAndExitsSix) {
    const auto harvest = [&](const std::string& tag) {
        store::ResultsDatabase::openForWriting(path(tag + ".db"));  // made before the disk fills
        return collect({sim::ResultsKeyword(30), "--quiet", "--pages", "3", "--db",
                        path(tag + ".db").string(), "--encoding", "utf-8", "--domains",
                        path(tag + "-d.txt").string(), "--rows", path(tag + "-r.txt").string(),
                        "--save-cookies", path(tag + "-cookies.txt").string()});
    };
    long commits = 0;
    {
        test_support::FullDiskVfs counting;
        ASSERT_EQ(harvest("whole").status, kExitOk);
        commits = counting.commits();
    }
    // The run ends with its pages' commits and that of the run's end.
    ASSERT_GE(commits, 5);
    Outcome failed;
    {
        test_support::FullDiskVfs full(commits - GetParam().commitsLeft);
        failed = harvest("full");
    }
    EXPECT_EQ(failed.status, kExitStoreFailed) << failed.err;
    EXPECT_TRUE(contains(failed.err, "tavrinel: ")) << failed.err;
    EXPECT_TRUE(contains(failed.err, path("full.db").string())) << failed.err;

    // The exports hold every row printed: Id, title, address, domain.
    std::string rows;
    std::string domains;
    std::int64_t printed = 0;
    std::istringstream lines(failed.out);
    for (std::string line; std::getline(lines, line); ++printed) {
        const std::string cells = line.substr(line.find('\t') + 1);
        const std::string domain = cells.substr(cells.rfind('\t') + 1);
        rows += contains("\n" + rows, "\n" + cells + "\r\n") ? "" : cells + "\r\n";
        domains += contains("\n" + domains, "\n" + domain + "\r\n") ? "" : domain + "\r\n";
    }
    ASSERT_GT(printed, 0);
    EXPECT_EQ(BytesOf(path("full-r.txt")), rows);
    EXPECT_EQ(BytesOf(path("full-d.txt")), domains);
    EXPECT_EQ(BytesOf(path("full-cookies.txt")).rfind("# Netscape HTTP Cookie File", 0), 0U);

    const std::int64_t stored = store::ResultsDatabase::openForReading(path("full.db")).rowCount();
    EXPECT_EQ(stored < printed, GetParam().pagesLost) << stored << " of " << printed;
}

INSTANTIATE_TEST_SUITE_P(Outputs, DatabaseFailureTest,
                         ::testing::Values(DatabaseFailure{"AtTheEndOfTheRun", 1, false},
                                           DatabaseFailure{"AtAPage", 3, true}),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavrinel::cli
