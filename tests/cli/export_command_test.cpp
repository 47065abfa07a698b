#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "run/result_row.h"
#include "store/results_database.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

class ExportCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tavrinel-export-command-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        store::ResultsDatabase database = store::ResultsDatabase::openForWriting(db());
        const std::vector<std::int64_t> ids =
            database.addKeywords(std::vector<text::Text>{text::Utf8ToSystem("物流"), "b"});
        const std::vector<run::ResultRow> rows = {
            {"1", text::Utf8ToSystem("快递, \"包邮\""), "http://a.cn/x", "a.cn"},
            {"2", "plain", "http://a.cn/y", "a.cn"},
            {"3", "plain", "http://a.cn/y", "a.cn"},
        };
        database.commitPage(ids[0], 1, rows, "", 1, store::KeywordState::kDone);
        database.commitPage(ids[1], 1,
                            std::vector<run::ResultRow>{{"1", "t", "http://b.cn/", "b.cn"}}, "", 1,
                            store::KeywordState::kDone);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path db() const { return folder_ / "h.db"; }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"export", "--db", db().string()});
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCommandLine(args, out, err, {});
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path folder_;
    std::string out_;
    std::string err_;
};

TEST_F(ExportCommandTest, DomainsAndRowsInOneExportAreWhatTwoWrite) {
    ASSERT_EQ(run({"--domains", path("d1"), "--rows", path("r1"), "--encoding", "utf-8"}), kExitOk)
        << err_;
    ASSERT_EQ(run({"--domains", path("d2"), "--encoding", "utf-8"}), kExitOk) << err_;
    ASSERT_EQ(run({"--rows", path("r2"), "--encoding", "utf-8"}), kExitOk) << err_;
    EXPECT_EQ(Read(path("d1")), "a.cn\r\nb.cn\r\n");
    EXPECT_EQ(Read(path("d1")), Read(path("d2")));
    EXPECT_EQ(Read(path("r1")), Read(path("r2")));
    EXPECT_EQ(Read(path("r1")),
              "快递, \"包邮\"\thttp://a.cn/x\ta.cn\r\nplain\thttp://a.cn/y\ta.cn\r\n"
              "t\thttp://b.cn/\tb.cn\r\n");
}

// "-" is standard output: the lines alone, the count on standard error.
TEST_F(ExportCommandTest, ADashWritesTheLinesToStandardOutput) {
    ASSERT_EQ(run({"--domains", "-", "--rows", path("r")}), kExitOk) << err_;
    EXPECT_EQ(out_.substr(0, 12), "a.cn\r\nb.cn\r\n");
    EXPECT_EQ(out_.substr(12), "3 lines written to " + path("r") + "\n");
    EXPECT_EQ(err_, "2 lines written to standard output\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "-"));

    EXPECT_EQ(run({"--domains", "-", "--rows", "-"}), kExitUsage);
    EXPECT_TRUE(err_.starts_with("tavrinel: --domains and --rows name the same output")) << err_;
}

// RFC 4180: a header row, fields with a comma or quote quoted and quotes doubled, CR LF; in
// UTF-8 a byte-order mark so that spreadsheets take the file as UTF-8.
TEST_F(ExportCommandTest, CsvHasAHeaderQuotesWhereNeededAndAMarkInUtf8) {
    ASSERT_EQ(run({"--rows", path("r.csv"), "--format", "csv", "--encoding", "utf-8"}), kExitOk)
        << err_;
    EXPECT_EQ(Read(path("r.csv")),
              "\xEF\xBB\xBFtitle,url,domain\r\n"
              "\"快递, \"\"包邮\"\"\",http://a.cn/x,a.cn\r\n"
              "plain,http://a.cn/y,a.cn\r\n"
              "t,http://b.cn/,b.cn\r\n");
    ASSERT_EQ(run({"--domains", path("d.csv"), "--format", "csv"}), kExitOk) << err_;
    EXPECT_EQ(Read(path("d.csv")), "domain\r\na.cn\r\nb.cn\r\n");  // GBK: no mark
    EXPECT_EQ(run({"--domains", path("x"), "--format", "xml"}), kExitUsage);
}

TEST_F(ExportCommandTest, AKeywordThatMatchesNothingWarns) {
    ASSERT_EQ(run({"--domains", path("d"), "--keyword", "nothing"}), kExitOk);
    EXPECT_EQ(err_,
              "tavrinel: warning: no database holds the keyword \"nothing\"; nothing of it was "
              "exported\n");
    EXPECT_EQ(Read(path("d")), "");
    ASSERT_EQ(run({"--domains", path("d"), "--keyword", "b"}), kExitOk);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Read(path("d")), "b.cn\r\n");
}

}  // namespace
}  // namespace tavrinel::cli
