#include "store/database_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include "store/results_database.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "text/charset_converter.h"

namespace tavrinel::store {
namespace {

using test_support::FileBytes;
using test_support::StoreTest;
using test_support::WriteBytes;
using ::testing::HasSubstr;

class DatabaseExportTest : public StoreTest {
  protected:
    // A database holding pages of (title, address, domain) rows for keywords, in order.
    std::filesystem::path makeDatabase(
        const std::string& name,
        const std::vector<std::pair<text::Text, std::vector<run::ResultRow>>>& pages) {
        std::filesystem::path file = dir_ / name;
        ResultsDatabase database = ResultsDatabase::openForWriting(file);
        int page = 0;
        for (const auto& [keyword, rows] : pages) {
            const std::int64_t id = database.addKeywords(std::vector<text::Text>{keyword})[0];
            ++page;
            database.commitPage(id, page, rows, "", page);
        }
        return file;
    }
};

run::ResultRow Row(const std::string& title, const std::string& domain) {
    return {"1", title, "http://" + domain + "/", domain};
}

TEST_F(DatabaseExportTest, MergesDatabasesDeDuplicatedInKeywordPagePositionOrder) {
    const text::Text china = text::Utf8ToSystem("中国");
    const std::filesystem::path first = makeDatabase(
        "first.db", {{"b", {Row("B1", "b.cn"), Row("B2", "shared.cn")}},
                     {china, {Row(text::Utf8ToSystem("标题"), "c.cn"), Row("B1", "b.cn")}}});
    const std::filesystem::path second =
        makeDatabase("second.db", {{"z", {Row("Z", "shared.cn"), Row("B2", "shared.cn")}}});
    const std::vector<std::filesystem::path> both = {first, second};
    const std::filesystem::path out = dir_ / "out.txt";

    EXPECT_EQ(ExportFromDatabases(both, exports::ExportMode::kDomains, out,
                                  exports::ExportEncoding::kSystem),
              3u);
    EXPECT_EQ(FileBytes(out), "b.cn\r\nshared.cn\r\nc.cn\r\n");

    EXPECT_EQ(ExportFromDatabases(both, exports::ExportMode::kFullRows, out,
                                  exports::ExportEncoding::kUtf8),
              4u);
    EXPECT_EQ(FileBytes(out),
              "B1\thttp://b.cn/\tb.cn\r\nB2\thttp://shared.cn/\tshared.cn\r\n"
              "标题\thttp://c.cn/\tc.cn\r\nZ\thttp://shared.cn/\tshared.cn\r\n");

    EXPECT_EQ(ExportFromDatabases(both, exports::ExportMode::kFullRows, out,
                                  exports::ExportEncoding::kSystem, china),
              2u);
    EXPECT_EQ(text::SystemToUtf8(FileBytes(out)),
              "标题\thttp://c.cn/\tc.cn\r\nB1\thttp://b.cn/\tb.cn\r\n");
}

TEST_F(DatabaseExportTest, AFailureNamesTheFileAndLeavesTheOldExport) {
    const std::filesystem::path good = makeDatabase("good.db", {{"k", {Row("T", "a.cn")}}});
    const std::filesystem::path notDatabase = dir_ / "notes.txt";
    WriteBytes(notDatabase, std::string(4096, 'n'));
    const std::filesystem::path out = dir_ / "out.txt";
    WriteBytes(out, "old\r\n");

    const std::vector<std::filesystem::path> withBad = {good, notDatabase};
    const std::vector<std::filesystem::path> withMissing = {good, dir_ / "missing.db"};
    for (const auto& databases : {withBad, withMissing}) {
        try {
            ExportFromDatabases(databases, exports::ExportMode::kDomains, out,
                                exports::ExportEncoding::kSystem);
            ADD_FAILURE() << "exported from " << databases.back();
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr(databases.back().string()));
        }
        EXPECT_EQ(FileBytes(out), "old\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.db"));

    const std::vector<std::filesystem::path> justGood = {good};
    try {
        ExportFromDatabases(justGood, exports::ExportMode::kDomains, dir_ / "no-folder" / "out",
                            exports::ExportEncoding::kSystem);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Cannot write the export file"));
        EXPECT_THAT(error.what(), HasSubstr((dir_ / "no-folder" / "out").string() + ": " +
                                            std::strerror(ENOENT)));
    }
}

}  // namespace
}  // namespace tavrinel::store
