#include "frontend/results_exporter.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "export/export_file.h"
#include "export/unique_text_list.h"
#include "frontend/memory_results_list.h"
#include "support/case_name.h"
#include "support/fake_window.h"
#include "support/fixture_pages.h"
#include "support/ordinary_user.h"
#include "text/gb18030_sequence.h"

namespace tavrinel::frontend {
namespace {

namespace fs = std::filesystem;
using test_support::FakeWindow;
using test_support::Sys;

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavrinel-export-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        window_.exportPath = (dir_ / "out.txt").string();
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }
    void addRow(const std::string& title, const std::string& url, const std::string& domain) {
        const int row = rows_.appendRow(std::to_string(rows_.rowCount() + 1));
        FillRow(rows_, row,
                {.id = {}, .title = Sys(title), .landingUrl = Sys(url), .domain = Sys(domain)});
    }
    static std::string fileBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Exports of the rows in rows_ through the prompts of window_.
    bool exportAs(exports::ExportMode mode,
                  exports::ExportEncoding encoding = exports::ExportEncoding::kSystem) {
        return ResultsExporter::run(rows_, window_, mode, encoding);
    }

    fs::path dir_;
    MemoryResultsList rows_;
    FakeWindow window_;
};

TEST(UniqueTextList, KeepsFirstSeenOrderAndComparesBytes) {
    exports::UniqueTextList list;
    std::vector<bool> added;
    for (const char* text : {"a", "b", "a", "B", "", "", "b "}) {
        added.push_back(list.add(text));
    }
    EXPECT_EQ(added, (std::vector<bool>{true, true, false, true, true, false, true}));
    std::vector<std::string> members;
    for (std::size_t i = 0; i < list.size(); ++i) {
        members.emplace_back(list[i]);
    }
    EXPECT_EQ(members, (std::vector<std::string>{"a", "b", "B", "", "b "}));
}

TEST(UniqueTextList, StaysExactAcrossIndexGrowth) {
    // Enough members to grow the index many times; every second text repeats an earlier one.
    exports::UniqueTextList list;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "member-" + std::to_string(i / 2);
        EXPECT_EQ(list.add(text), i % 2 == 0) << text;
    }
    ASSERT_EQ(list.size(), 10000u);
    EXPECT_EQ(list[0], "member-0");
    EXPECT_EQ(list[9999], "member-9999");
}

TEST(UniqueTextList, KeepsMembersWholeAcrossBlocks) {
    // Members of a few megabytes fill one block after another; one is larger than any block.
    exports::UniqueTextList list("\r\n");
    const std::vector<std::string> texts = {
        std::string(3 << 20, 'a'), "",  std::string(3 << 20, 'b'),
        std::string(9 << 20, 'c'), "d", std::string(3 << 20, 'a')};
    for (const std::string& text : texts) {
        list.add(text);
    }
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i], texts[i]) << i;
    }
    EXPECT_EQ(list.takeJoined(),
              texts[0] + "\r\n\r\n" + texts[2] + "\r\n" + texts[3] + "\r\nd\r\n");
}

TEST(UniqueTextList, JoinsMembersWithTheirTerminator) {
    exports::UniqueTextList list("\r\n");
    for (const char* text : {"x", "", "x", "y"}) {
        list.add(text);
    }
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[2], "y");
    EXPECT_EQ(list.takeJoined(), "x\r\n\r\ny\r\n");
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(ExportTest, DomainsAreDeduplicatedCaseSensitively) {
    for (const char* domain : {"a", "b", "a", "B"}) {
        addRow("t", "http://x/", domain);
    }
    ASSERT_TRUE(exportAs(exports::ExportMode::kDomains));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "a\r\nb\r\nB\r\n");
    EXPECT_EQ(window_.messages, std::vector<text::Text>{Sys("导出成功.去重复后：3 个")});
}

TEST_F(ExportTest, EmptyDomainsMakeOneEmptyLine) {
    addRow("t1", "/rel", "");
    addRow("t2", "", "");
    addRow("t3", "http://x", "");
    addRow("t4", "http://a/", "a");
    ASSERT_TRUE(exportAs(exports::ExportMode::kDomains));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "\r\na\r\n");
    EXPECT_EQ(window_.messages.back(), Sys("导出成功.去重复后：2 个"));
}

TEST_F(ExportTest, FullRowsIgnoreIds) {
    addRow("标题", "http://a.cn/x", "a.cn");
    addRow("标题", "http://a.cn/x", "a.cn");  // same cells, another Id
    addRow("b", "http://b/", "b");
    ASSERT_TRUE(exportAs(exports::ExportMode::kFullRows));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), Sys("标题\thttp://a.cn/x\ta.cn\r\nb\thttp://b/\tb\r\n"));
    EXPECT_EQ(window_.messages.back(), Sys("导出成功.去重复后：2 个"));
}

// Rows of cells as the window holds them (the system's text, raw bytes where a page sent them)
// and the export they give.
struct CellCase {
    std::string name;
    std::vector<std::array<std::string, 3>> rows;  // title, landing address, domain
    exports::ExportMode mode;
    exports::ExportEncoding encoding;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const CellCase& c) { return out << c.name; }

class ExportCellTest : public ExportTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(ExportCellTest, EachRowIsOneLineOfValidText) {
    const CellCase& c = GetParam();
    for (const auto& [title, url, domain] : c.rows) {
        FillRow(rows_, rows_.appendRow("1"),
                {.id = {}, .title = title, .landingUrl = url, .domain = domain});
    }
    ASSERT_TRUE(exportAs(c.mode, c.encoding));
    const std::string bytes = fileBytes(dir_ / "out.txt");
    EXPECT_EQ(bytes, c.expected);
    if (c.encoding == exports::ExportEncoding::kSystem) {
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t length =
                text::Gb18030SequenceLength(std::string_view(bytes).substr(at));
            ASSERT_NE(length, 0u) << "invalid GB18030 at byte " << at;
            at += length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ExportCellTest,
    ::testing::Values(CellCase{"LineBreaksAndTabsInFullRowsBecomeBlanks",
                               {{"a\r\nb\tc", "http://x/\n", "d\t"}, {"\t", "\r", "\n"}},
                               exports::ExportMode::kFullRows,
                               exports::ExportEncoding::kSystem,
                               "a  b c\thttp://x/ \td \r\n \t \t \r\n"},
                      CellCase{"LineBreaksInDomainsBecomeBlanks",
                               {{"t", "u", "a\r\nb"}, {"t", "u", "a  b"}},
                               exports::ExportMode::kDomains,
                               exports::ExportEncoding::kSystem,
                               "a  b\r\n"},
                      CellCase{"InvalidBytesBecomeQuestionMarks",
                               {{"\x80ok\xD6", "http://x/\xFF\xD6\xD0", "\xD6\td"}},
                               exports::ExportMode::kFullRows,
                               exports::ExportEncoding::kSystem,
                               "?ok?\thttp://x/?\xD6\xD0\t? d\r\n"},
                      CellCase{"LongCellsMendedAnywhere",
                               {{"abcdefg\thijklmnopq\rstuvwxy\xFF"
                                 "z0123456789\xD6\xD0"
                                 "ABCDEFG\n",
                                 "", "x"}},
                               exports::ExportMode::kFullRows,
                               exports::ExportEncoding::kSystem,
                               "abcdefg hijklmnopq stuvwxy?z0123456789\xD6\xD0"
                               "ABCDEFG \t\tx\r\n"},
                      CellCase{"InvalidBytesBecomeReplacementCharactersInUtf8",
                               {{"\x80ok", "\x81\x30", "\xD6\xD0"}},
                               exports::ExportMode::kFullRows,
                               exports::ExportEncoding::kUtf8,
                               "\xEF\xBF\xBDok\t\xEF\xBF\xBD"
                               "0\t中\r\n"}),
    test_support::CaseName());

TEST_F(ExportTest, SystemTextWithoutByteOrderMarkOrUtf8OnRequest) {
    addRow("中文😀", "http://a/", "a");
    ASSERT_TRUE(exportAs(exports::ExportMode::kFullRows));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "\xD6\xD0\xCE\xC4\x94\x39\xFC\x36\thttp://a/\ta\r\n");
    ASSERT_TRUE(exportAs(exports::ExportMode::kFullRows, exports::ExportEncoding::kUtf8));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "中文😀\thttp://a/\ta\r\n");
}

TEST_F(ExportTest, NoRowsWriteAnEmptyFile) {
    for (const exports::ExportMode mode :
         {exports::ExportMode::kDomains, exports::ExportMode::kFullRows}) {
        std::ofstream(dir_ / "out.txt") << "old content";
        ASSERT_TRUE(exportAs(mode));
        EXPECT_EQ(fs::file_size(dir_ / "out.txt"), 0u);
        EXPECT_EQ(window_.messages.back(), Sys("导出成功.去重复后：0 个"));
    }
}

TEST_F(ExportTest, DeletedRowsReadAsEmptyCells) {
    struct ShrinkingList : MemoryResultsList {
        int rowCount() const override { return 3; }  // rows vanish after the count was read
    } rows;
    ASSERT_TRUE(ResultsExporter::run(rows, window_, exports::ExportMode::kFullRows));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "\t\t\r\n");
}

TEST_F(ExportTest, CancelWritesNothingAndSaysNothing) {
    addRow("t", "http://a/", "a");
    window_.exportPath.reset();
    EXPECT_FALSE(exportAs(exports::ExportMode::kDomains));
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

// The error box of a failed export: "失败" as its first line, then the file and the reason.
text::Text FailedBox(const fs::path& file, int error) {
    return Sys("失败\r\n" + file.string() + ": " + std::strerror(error));
}

TEST_F(ExportTest, ReadOnlyFileGivesFailedAndStaysAsItWas) {
    const std::optional<test_support::OrdinaryUser> user = test_support::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run the export as";
    }
    addRow("t", "http://a/", "a");
    std::ofstream(dir_ / "out.txt") << "precious";
    ASSERT_EQ(::chown(dir_.c_str(), user->uid, user->gid), 0);
    ASSERT_EQ(::chown((dir_ / "out.txt").c_str(), user->uid, user->gid), 0);
    ASSERT_EQ(::chmod((dir_ / "out.txt").c_str(), 0444), 0);
    // Checked in the process that exports, which may be a child running as the user.
    EXPECT_TRUE(test_support::RunAs(*user, [this] {
        return !exportAs(exports::ExportMode::kDomains) &&
               window_.messages == std::vector<text::Text>{FailedBox(dir_ / "out.txt", EACCES)} &&
               window_.icons == std::vector<MessageIcon>{MessageIcon::kError};
    }));
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "precious");
}

TEST_F(ExportTest, MissingFolderGivesFailed) {
    addRow("t", "http://a/", "a");
    window_.exportPath = (dir_ / "missing" / "out.txt").string();
    EXPECT_FALSE(exportAs(exports::ExportMode::kDomains));
    EXPECT_EQ(window_.messages,
              std::vector<text::Text>{FailedBox(dir_ / "missing" / "out.txt", ENOENT)});
    EXPECT_EQ(window_.icons, std::vector<MessageIcon>{MessageIcon::kError});
}

TEST_F(ExportTest, HugeFirstCellReservesNothingForTheOtherRows) {
    // The first row once set the room reserved for every row: 1 MB x 20,000 rows.
    addRow(std::string(1 << 20, 'T'), "http://a/", "a");
    for (int row = 1; row < 20000; ++row) {
        addRow("t" + std::to_string(row), "http://a/", "a");
    }
    ASSERT_TRUE(exportAs(exports::ExportMode::kFullRows));
    EXPECT_GT(fs::file_size(dir_ / "out.txt"), 1u << 20);
    EXPECT_EQ(window_.messages.back(), Sys("导出成功.去重复后：20000 个"));
}

// A list whose reads fail part-way, as a row too large for the memory left would.
struct FailingList : MemoryResultsList {
    text::Text cell(int row, int column) const override {
        if (row == 3) {
            throw std::bad_alloc();
        }
        return MemoryResultsList::cell(row, column);
    }
};

TEST_F(ExportTest, FailureOnTheExportThreadGivesFailedAndKeepsRowsAndFile) {
    FailingList rows;
    for (int row = 0; row < 5; ++row) {
        FillRow(rows, rows.appendRow(std::to_string(row + 1)),
                {.id = {}, .title = "t", .landingUrl = "u", .domain = "d"});
    }
    std::ofstream(dir_ / "out.txt") << "precious";
    bool written = true;
    std::thread exportThread(
        [&] { written = ResultsExporter::run(rows, window_, exports::ExportMode::kFullRows); });
    exportThread.join();
    EXPECT_FALSE(written);
    EXPECT_EQ(window_.messages, std::vector<text::Text>{FailedBox(dir_ / "out.txt", ENOMEM)});
    EXPECT_EQ(rows.rowCount(), 5);
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "precious");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(ExportTest, RunningOutOfMemoryGivesFailedNotACrash) {
    // Rows of 1 MB each under a 256 MiB address space limit: the content cannot be built. Runs in
    // a child process, so that the limit and the memory stay there.
    struct LargeRows : MemoryResultsList {
        int rowCount() const override { return 20000; }
        text::Text cell(int row, int column) const override {
            return std::string(1 << 20, 'a') + std::to_string(row) + std::to_string(column);
        }
    };
    std::ofstream(dir_ / "out.txt") << "precious";
    const pid_t child = ::fork();
    if (child == 0) {
        const LargeRows rows;
        const rlimit limit{256u << 20, 256u << 20};
        const bool failed =
            ::setrlimit(RLIMIT_AS, &limit) == 0 &&
            !ResultsExporter::run(rows, window_, exports::ExportMode::kDomains) &&
            window_.messages == std::vector<text::Text>{FailedBox(dir_ / "out.txt", ENOMEM)};
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(dir_ / "out.txt"), "precious");
}
#endif

}  // namespace
}  // namespace tavrinel::frontend
