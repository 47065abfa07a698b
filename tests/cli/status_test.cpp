#include "cli/status.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli_test_support.h"
#include "run/result_row.h"
#include "store/results_database.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

using test_support::Lines;

text::Text Sys(std::string_view utf8) { return text::Utf8ToSystem(utf8); }

class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tavrinel-status-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "harvest.db";
        // Four keywords left as a harvest leaves them: done, broken off, blocked, not begun.
        store::ResultsDatabase database = store::ResultsDatabase::openForWriting(file_);
        database.beginRun("current", "front_end=cli\npages=3\nparallel=1");
        const std::vector<std::int64_t> ids = database.addKeywords(
            std::vector<text::Text>{Sys("物流"), "tab\there", "blocked", "later"});
        const std::vector<run::ResultRow> rows = {
            {"1", "t", "http://a.cn/x", "a.cn"},
            {"2", "t", "http://a.cn/y", "a.cn"},
            {"3", "t", "http://b.cn/", "b.cn"},
            {"4", "t", "", ""},
        };
        for (int page = 1; page <= 3; ++page) {
            database.commitPage(
                ids[0], page, rows, page < 3 ? "/s?pn=10" : "", page,
                page < 3 ? store::KeywordState::kRunning : store::KeywordState::kDone);
        }
        database.commitPage(ids[1], 1, std::span(rows).first(1), "/s?pn=10", 1);
        database.setKeywordState(ids[2], store::KeywordState::kBlocked, "verification");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string status(std::vector<std::string> extra, int expectedExit = kExitOk) {
        std::vector<std::string> args = {"status", "--db", file_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine(args, out, err, {}), expectedExit) << err.str();
        error_ = err.str();
        return out.str();
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::string error_;
};

// Each keyword's state, pages of those asked, rows, domains; a keyword broken off by a harvest
// that has ended reads "stopped", and the totals count distinct domains once.
TEST_F(StatusTest, ATableOfEveryKeywordAndTheTotals) {
    const std::vector<std::string> lines = Lines(status({}));
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0], "keyword\tstate\tpages\trows\tdomains\tlast change");
    EXPECT_TRUE(lines[1].starts_with("物流\tdone\t3/3\t12\t2\t20")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("tab\\there\tstopped\t1/3\t1\t1\t20")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("blocked\tblocked (verification)\t0/3\t0\t0\t20")) << lines[3];
    EXPECT_EQ(lines[4], "later\tpending\t0/3\t0\t0\t-");
    EXPECT_EQ(lines[5],
              "total\t4 keywords, 1 blocked, 1 done, 1 pending, 1 stopped\t4/12\t13\t2\t-");
}

TEST_F(StatusTest, JsonLinesGiveOneObjectPerKeyword) {
    const std::vector<std::string> lines = Lines(status({"--jsonl"}));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(
        lines[0].starts_with("{\"keyword\":\"物流\",\"state\":\"done\",\"pages\":3,"
                             "\"pages_asked\":3,\"rows\":12,\"domains\":2,"
                             "\"last_change\":\"20"))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("{\"keyword\":\"tab\\there\",\"state\":\"stopped\""))
        << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",\"cause\":\"verification\"}")) << lines[2];
    EXPECT_EQ(lines[3],
              "{\"keyword\":\"later\",\"state\":\"pending\",\"pages\":0,\"pages_asked\":3,"
              "\"rows\":0,\"domains\":0,\"last_change\":null}");
}

// While a harvest writes, its keyword under way is running, not stopped; the look takes no lock
// and changes nothing.
TEST_F(StatusTest, AKeywordAHarvestIsWritingIsRunning) {
    store::ResultsDatabase writer = store::ResultsDatabase::openForWriting(file_);
    EXPECT_NE(status({}).find("tab\\there\trunning\t"), std::string::npos);
    EXPECT_NE(status({"--jsonl"}).find("\"state\":\"running\""), std::string::npos);
}

// The identities of the last run follow the totals, in the order they came, and a name that
// still held a password shows masked.
TEST_F(StatusTest, TheLastRunsIdentitiesFollowTheKeywords) {
    {
        store::ResultsDatabase database = store::ResultsDatabase::openForWriting(file_);
        const std::int64_t run = database.beginRun("current", "pages=3");
        database.recordIdentities(
            run, std::vector<store::IdentityCount>{{"direct", 12, 1, 0, "cooling"},
                                                   {"http://u:pw@proxy:8080", 3, 0, 2, "dead"}});
    }
    const std::vector<std::string> lines = Lines(status({}));
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_TRUE(lines[5].starts_with("total\t")) << lines[5];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
              (std::vector<std::string>{"", "identity\trequests\tverifications\tfailures\tstate",
                                        "direct\t12\t1\t0\tcooling",
                                        "http://***:***@proxy:8080\t3\t0\t2\tdead"}));

    const std::vector<std::string> json = Lines(status({"--jsonl"}));
    ASSERT_EQ(json.size(), 5U);
    EXPECT_EQ(json[4],
              "{\"identities\":["
              "{\"identity\":\"direct\",\"requests\":12,\"verifications\":1,\"failures\":0,"
              "\"state\":\"cooling\"},"
              "{\"identity\":\"http://***:***@proxy:8080\",\"requests\":3,\"verifications\":0,"
              "\"failures\":2,\"state\":\"dead\"}]}");
}

TEST_F(StatusTest, AFileThatIsNoDatabaseIsAUsageErrorNamingIt) {
    const std::filesystem::path missing = folder_ / "missing.db";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine({"status", "--db", missing.string()}, out, err, {}), kExitUsage);
    EXPECT_TRUE(err.str().starts_with("tavrinel: ")) << err.str();
    EXPECT_NE(err.str().find(missing.string()), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tavrinel::cli
