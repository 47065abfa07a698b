#include "store/results_database.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "store/database_export.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "support/case_name.h"
#include "support/user_attributes.h"
#include "text/charset_converter.h"

namespace tavrinel::store {
namespace {

using test_support::FileBytes;
using test_support::InChild;
using test_support::PageRows;
using test_support::RawDatabase;
using test_support::StoreTest;
using test_support::WriteBytes;
using ::testing::HasSubstr;

// The first schema exactly as released; databases written by it must keep opening.
constexpr const char* kFirstReleasedSchema = R"sql(
PRAGMA application_id = 1415673458;
CREATE TABLE keywords (
    id INTEGER PRIMARY KEY,
    text BLOB NOT NULL UNIQUE CHECK (length(text) > 0),
    state TEXT NOT NULL DEFAULT 'pending'
        CHECK (state IN ('pending', 'running', 'done', 'blocked', 'failed')),
    pages_done INTEGER NOT NULL DEFAULT 0,
    next_page_url BLOB,
    last_cause BLOB,
    cause_time INTEGER
);
CREATE TABLE rows (
    keyword_id INTEGER NOT NULL REFERENCES keywords (id),
    page INTEGER NOT NULL,
    position INTEGER NOT NULL,
    title BLOB NOT NULL,
    landing_url BLOB NOT NULL,
    domain BLOB NOT NULL,
    first_seen INTEGER NOT NULL,
    PRIMARY KEY (keyword_id, page, position)
) WITHOUT ROWID;
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    profile TEXT NOT NULL,
    settings TEXT NOT NULL,
    started INTEGER NOT NULL,
    ended INTEGER
);
PRAGMA user_version = 1;
)sql";

// Rows stored per page of a keyword, as "page:count" in page order.
std::vector<std::string> PageCounts(RawDatabase& raw, std::int64_t keywordId) {
    return raw.column("SELECT page || ':' || count(*) FROM rows WHERE keyword_id = " +
                      std::to_string(keywordId) + " GROUP BY page ORDER BY page");
}

std::vector<std::string> RowTitles(ResultsDatabase& database,
                                   std::optional<std::string_view> keyword = std::nullopt) {
    std::vector<std::string> titles;
    database.forEachRow(keyword, [&titles](const StoredRowView& row) {
        titles.push_back(std::to_string(row.keywordId) + "/" + std::to_string(row.page) + "/" +
                         std::to_string(row.position) + " " + std::string(row.landingUrl));
    });
    return titles;
}

using ResultsDatabaseTest = StoreTest;

TEST_F(ResultsDatabaseTest, NewFileGetsTheSchemaInWalModeWithForeignKeys) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        database.addKeywords(std::vector<text::Text>{"k"});
        // A row for a keyword that does not exist is refused by the foreign key.
        EXPECT_THROW(database.commitPage(99, 1, PageRows("x", 1), "", 1), StoreError);
    }
    RawDatabase raw(db_);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(CurrentSchemaVersion()));
    EXPECT_EQ(raw.value("PRAGMA application_id"), std::to_string(kApplicationId));
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(
        raw.column("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
        (std::vector<std::string>{"identity_counts", "keywords", "rows", "runs", "seen_results"}));
    EXPECT_EQ(raw.value("SELECT count(*) FROM rows"), "0");
}

TEST_F(ResultsDatabaseTest, DatabaseOfTheFirstSchemaOpensWithItsData) {
    {
        RawDatabase raw(db_);
        raw.exec(kFirstReleasedSchema);
        raw.exec(
            "INSERT INTO keywords (id, text, state, pages_done, next_page_url) "
            "VALUES (1, 'old', 'running', 1, '/s?wd=old&pn=10');"
            "INSERT INTO rows VALUES (1, 1, 1, 'T', 'http://a.cn/', 'a.cn', 0);");
    }
    // Read as it stands, for an export, without an upgrade.
    {
        ResultsDatabase reading = ResultsDatabase::openForReading(db_);
        EXPECT_EQ(RowTitles(reading), (std::vector<std::string>{"1/1/1 http://a.cn/"}));
    }
    EXPECT_EQ(RawDatabase(db_).value("PRAGMA user_version"), "1");

    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::vector<StoredKeyword> resume = database.keywordsToResume();
    ASSERT_EQ(resume.size(), 1u);
    EXPECT_EQ(resume[0].text, "old");
    EXPECT_EQ(resume[0].nextPageUrl, "/s?wd=old&pn=10");
    EXPECT_EQ(RowTitles(database), (std::vector<std::string>{"1/1/1 http://a.cn/"}));
    // The keyword of the first schema knows nothing seen, and learns from its next page on.
    EXPECT_TRUE(database.seenKeys(1).empty());
    const std::vector<std::string> keys = {"link http://e/l?1", "mu http://b.cn/"};
    database.commitPage(1, 2, PageRows("old", 2), "", 2, KeywordState::kDone, keys);
    EXPECT_EQ(database.rowCount(), 11);
    std::vector<std::string> seen = database.seenKeys(1);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, keys);
}

// Texts are UTF-8 TEXT that sqlite3 reads; what would not convert back byte for byte (bytes a
// page sent that are no GB18030) stays a BLOB, and every text reads back as it was stored.
TEST_F(ResultsDatabaseTest, TextsAreUtf8ThatOtherToolsRead) {
    const text::Text keyword = text::Utf8ToSystem("物流公司");
    const text::Text title = text::Utf8ToSystem("顺丰速运 – 官网 😀");
    const text::Text broken =
        "\xB7\xE1\xFF cut";  // a character cut short, then a byte no GB18030 has
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        const std::int64_t id = database.addKeywords(std::vector<text::Text>{keyword}).front();
        const std::vector<run::ResultRow> rows = {{"1", title, "http://a.cn/", "a.cn"},
                                                  {"2", broken, "http://b.cn/", "b.cn"}};
        database.commitPage(id, 1, rows, text::Utf8ToSystem("/s?wd=物流&pn=10"), 1);
        database.setKeywordState(id, KeywordState::kRunning, text::Utf8ToSystem("网络"));
    }
    RawDatabase raw(db_);
    EXPECT_EQ(raw.value("SELECT typeof(text) || ' ' || text FROM keywords"), "text 物流公司");
    EXPECT_EQ(raw.value("SELECT next_page_url FROM keywords"), "/s?wd=物流&pn=10");
    EXPECT_EQ(raw.value("SELECT last_cause FROM keywords"), "网络");
    EXPECT_EQ(raw.column("SELECT typeof(title) FROM rows ORDER BY position"),
              (std::vector<std::string>{"text", "blob"}));
    EXPECT_EQ(raw.value("SELECT title FROM rows WHERE position = 1"), "顺丰速运 – 官网 😀");

    ResultsDatabase database = ResultsDatabase::openForReading(db_);
    std::vector<std::string> titles;
    database.forEachRow(keyword,
                        [&titles](const StoredRowView& row) { titles.emplace_back(row.title); });
    EXPECT_EQ(titles, (std::vector<std::string>{title, broken}));
    const std::vector<StoredKeyword> keywords = database.keywords();
    ASSERT_EQ(keywords.size(), 1U);
    EXPECT_EQ(keywords[0].text, keyword);
    EXPECT_EQ(keywords[0].nextPageUrl, text::Utf8ToSystem("/s?wd=物流&pn=10"));
}

// A database of the earlier schema keeps GB18030 BLOBs: the upgrade turns them into UTF-8 TEXT
// and every export gives the same bytes as before it.
TEST_F(ResultsDatabaseTest, TheUpgradeTurnsStoredTextsIntoUtf8AndExportsStayTheSame) {
    const text::Text keyword = text::Utf8ToSystem("快递");
    const text::Text title = text::Utf8ToSystem("快递查询, 全国");
    {
        RawDatabase raw(db_);
        raw.exec(kFirstReleasedSchema);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO keywords (id, text, state, pages_done) "
                                     "VALUES (1, ?1, 'done', 1);",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(insert, 1, keyword.data(), static_cast<int>(keyword.size()),
                          SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO rows VALUES (1, 1, ?1, ?2, ?3, ?4, 0)", -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        const std::vector<std::vector<text::Text>> rows = {{title, "http://a.cn/", "a.cn"},
                                                           {"\xFF\xFE", "http://b.cn/", "b.cn"}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, static_cast<int>(i) + 1);
            for (int column = 0; column < 3; ++column) {
                const text::Text& cell = rows[i][static_cast<std::size_t>(column)];
                sqlite3_bind_blob(insert, column + 2, cell.data(), static_cast<int>(cell.size()),
                                  SQLITE_STATIC);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    const auto exported = [this](const char* name, exports::ExportEncoding encoding) {
        const std::filesystem::path out = dir_ / name;
        ExportFromDatabases(std::vector<std::filesystem::path>{db_}, exports::ExportMode::kFullRows,
                            out, encoding);
        return FileBytes(out);
    };
    const std::string beforeSystem = exported("before-gbk", exports::ExportEncoding::kSystem);
    const std::string beforeUtf8 = exported("before-utf8", exports::ExportEncoding::kUtf8);

    ResultsDatabase::openForWriting(db_);  // the upgrade
    RawDatabase raw(db_);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(CurrentSchemaVersion()));
    EXPECT_EQ(raw.value("SELECT typeof(text) || ' ' || text FROM keywords"), "text 快递");
    EXPECT_EQ(raw.column("SELECT typeof(title) FROM rows ORDER BY position"),
              (std::vector<std::string>{"text", "blob"}));
    EXPECT_EQ(raw.value("SELECT title FROM rows WHERE position = 1"), "快递查询, 全国");
    EXPECT_EQ(exported("after-gbk", exports::ExportEncoding::kSystem), beforeSystem);
    EXPECT_EQ(exported("after-utf8", exports::ExportEncoding::kUtf8), beforeUtf8);
    // A keyword kept as UTF-8 is still found by its system text.
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    EXPECT_EQ(database.addKeywords(std::vector<text::Text>{keyword}).front(), 1);
}

TEST_F(ResultsDatabaseTest, MigrationStepsRunInOrderAndAFailedStepChangesNothing) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        database.addKeywords(std::vector<text::Text>{"kept"});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    const int current = CurrentSchemaVersion();
    std::vector<Migration> later(SchemaMigrations().begin(), SchemaMigrations().end());
    later.push_back(
        {current + 1,
         "ALTER TABLE keywords ADD COLUMN note TEXT; UPDATE keywords SET note = 'two';"});
    later.push_back({current + 2, "CREATE TABLE extra (x); INSERT INTO no_such_table VALUES (1);"});
    EXPECT_THROW(ApplyMigrations(db, later), StoreError);
    sqlite3_close(db);

    RawDatabase raw(db_);
    // The last step rolled back whole.
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(current + 1));
    EXPECT_EQ(raw.value("SELECT text || ':' || note FROM keywords"), "kept:two");
    EXPECT_EQ(raw.value("SELECT count(*) FROM sqlite_schema WHERE name = 'extra'"), "0");
}

struct RefusedFile {
    const char* name;
    void (*make)(const std::filesystem::path&);
    const char* message;

    friend void PrintTo(const RefusedFile& c, std::ostream* out) { *out << c.name; }
};

class RefusedFileTest : public StoreTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileTest, IsRefusedUnchangedForWritingAndReading) {
    GetParam().make(db_);
    const std::string before = FileBytes(db_);
    for (const bool writing : {true, false}) {
        try {
            writing ? ResultsDatabase::openForWriting(db_) : ResultsDatabase::openForReading(db_);
            ADD_FAILURE() << "opened " << (writing ? "for writing" : "for reading");
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
            EXPECT_THAT(error.what(), HasSubstr(db_.string()));
        }
    }
    EXPECT_EQ(FileBytes(db_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(RefusedFile{"TextFile",
                                  [](const std::filesystem::path& file) {
                                      WriteBytes(file, std::string(5000, 'x') + "not a database\n");
                                  },
                                  "is not an SQLite database"},
                      RefusedFile{"NewerSchema",
                                  [](const std::filesystem::path& file) {
                                      ResultsDatabase::openForWriting(file);
                                      RawDatabase(file).exec("PRAGMA user_version = 99");
                                  },
                                  "newer Tavrinel (schema version 99"},
                      RefusedFile{"OtherProgramsDatabase",
                                  [](const std::filesystem::path& file) {
                                      RawDatabase(file).exec(
                                          "CREATE TABLE notes (text); PRAGMA user_version=1");
                                  },
                                  "another program"}),
    tavrinel::test_support::CaseName());

TEST_F(ResultsDatabaseTest, SecondOpenerIsRefusedUntilTheFirstEndsEvenByKill) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        char byte = 1;
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    try {
        ResultsDatabase::openForWriting(db_);
        ADD_FAILURE() << "a second process opened the database";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("in use by another Tavrinel process"));
    }
    // Reading (an export) is fine meanwhile.
    EXPECT_EQ(ResultsDatabase::openForReading(db_).rowCount(), 0);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    // And within one process, a second opener is refused too.
    EXPECT_THROW(ResultsDatabase::openForWriting(db_), StoreError);
}

// Another name of the database file db, made beside it or elsewhere in its folder.
struct OtherName {
    const char* name;
    std::filesystem::path (*make)(const std::filesystem::path& db);

    friend void PrintTo(const OtherName& c, std::ostream* out) { *out << c.name; }
};

class OtherNameTest : public StoreTest, public ::testing::WithParamInterface<OtherName> {};

// The lock goes with the file, not with the name it was opened by: a writer under any name
// keeps out every other, in another process or in this one, and the refusal names the path the
// writer opened it by.
TEST_P(OtherNameTest, KeepsOutASecondWriterAndTheRefusalNamesTheFirst) {
    ResultsDatabase::openForWriting(db_);  // the file exists before its other name
    const std::filesystem::path other = GetParam().make(db_);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        char byte = 1;
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    try {
        ResultsDatabase::openForWriting(other);
        ADD_FAILURE() << "a second process opened the database as " << other;
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("in use by another Tavrinel process"));
        EXPECT_THAT(error.what(), HasSubstr(other.string()));
        if (tavrinel::test_support::KeepsUserAttributes(dir_)) {  // where the path is recorded
            EXPECT_THAT(error.what(), HasSubstr(db_.string()));
        }
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    {
        ResultsDatabase first = ResultsDatabase::openForWriting(other);
        try {
            ResultsDatabase::openForWriting(db_);
            ADD_FAILURE() << "opened twice in one process";
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr(other.string()));
        }
        // Reading is fine meanwhile, by either name.
        EXPECT_EQ(ResultsDatabase::openForReading(db_).rowCount(), 0);
    }
    // Released, it opens again under either name.
    ResultsDatabase::openForWriting(db_);
    ResultsDatabase::openForWriting(other);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OtherNameTest,
    ::testing::Values(OtherName{"HardLink",
                                [](const std::filesystem::path& db) {
                                    std::filesystem::create_hard_link(
                                        db, db.parent_path() / "linked.db");
                                    return db.parent_path() / "linked.db";
                                }},
                      OtherName{"HardLinkInAnotherFolder",
                                [](const std::filesystem::path& db) {
                                    std::filesystem::create_directory(db.parent_path() /
                                                                      "elsewhere");
                                    std::filesystem::create_hard_link(
                                        db, db.parent_path() / "elsewhere" / "h.db");
                                    return db.parent_path() / "elsewhere" / "h.db";
                                }},
                      OtherName{"SymbolicLink",
                                [](const std::filesystem::path& db) {
                                    std::filesystem::create_symlink(
                                        db.filename(), db.parent_path() / "symlink.db");
                                    return db.parent_path() / "symlink.db";
                                }},
                      OtherName{"ThroughALinkedFolder",
                                [](const std::filesystem::path& db) {
                                    std::filesystem::create_directory_symlink(
                                        db.parent_path(), db.parent_path() / "via");
                                    return db.parent_path() / "via" / db.filename();
                                }}),
    tavrinel::test_support::CaseName());

TEST_F(ResultsDatabaseTest, APageIsStoredWholeWithItsProgressOrNotAtAll) {
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::int64_t id = database.addKeywords(std::vector<text::Text>{"k"})[0];
    database.commitPage(id, 1, PageRows("k", 1), "/s?pn=10", 1);

    // Page 2 holds a row that cannot be stored (its page is already stored under the same
    // position): nothing of page 2 and none of its progress may remain.
    std::vector<run::ResultRow> clash = PageRows("k", 2);
    EXPECT_THROW(database.commitPage(id, 1, clash, "/s?pn=20", 2), StoreError);
    RawDatabase raw(db_);
    EXPECT_EQ(PageCounts(raw, id), (std::vector<std::string>{"1:10"}));
    EXPECT_EQ(raw.value("SELECT pages_done || ' ' || next_page_url FROM keywords"), "1 /s?pn=10");

    // What the refused page saw is not kept either.
    const std::vector<std::string> seen = {"mu http://seen.cn/"};
    EXPECT_THROW(database.commitPage(id, 1, clash, "/s?pn=20", 2, KeywordState::kRunning, seen),
                 StoreError);
    EXPECT_TRUE(database.seenKeys(id).empty());

    // The database stays usable after a refused page.
    database.commitPage(id, 2, clash, "", 2, KeywordState::kDone);
    EXPECT_EQ(PageCounts(raw, id), (std::vector<std::string>{"1:10", "2:10"}));
    EXPECT_EQ(raw.value("SELECT state || ' ' || pages_done || ' ' || "
                        "coalesce(next_page_url, 'null') FROM keywords"),
              "done 2 null");
    const std::vector<std::string> titles = RowTitles(database);
    ASSERT_EQ(titles.size(), 20u);
    EXPECT_EQ(titles[10], "1/2/1 http://www.k-2-1.example.cn/a");
}

// A keyword harvested again starts from nothing: its rows, pages and seen results go, the
// other keywords keep theirs, and its first page can be stored again.
TEST_F(ResultsDatabaseTest, AClearedKeywordStartsAgainAndTheOthersKeepTheirs) {
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::vector<std::int64_t> ids = database.addKeywords(std::vector<text::Text>{"a", "b"});
    const std::vector<std::string> seen = {"mu http://seen.cn/"};
    for (const std::int64_t id : ids) {
        database.commitPage(id, 1, PageRows("k", 1), "/s?pn=10", 1, KeywordState::kRunning, seen);
        database.commitPage(id, 2, PageRows("k", 2), "", 2, KeywordState::kDone, seen);
    }
    database.setKeywordState(ids[0], KeywordState::kDone, "no-pager-link");

    database.clearKeyword(ids[0]);
    RawDatabase raw(db_);
    EXPECT_TRUE(PageCounts(raw, ids[0]).empty());
    EXPECT_TRUE(database.seenKeys(ids[0]).empty());
    EXPECT_EQ(raw.value("SELECT state || ' ' || pages_done || ' ' || "
                        "coalesce(next_page_url, 'null') || ' ' || coalesce(last_cause, 'null') "
                        "FROM keywords WHERE id = " +
                        std::to_string(ids[0])),
              "pending 0 null null");
    EXPECT_EQ(PageCounts(raw, ids[1]), (std::vector<std::string>{"1:10", "2:10"}));
    EXPECT_EQ(database.seenKeys(ids[1]), seen);

    database.commitPage(ids[0], 1, PageRows("k", 1), "/s?pn=10", 1);
    EXPECT_EQ(PageCounts(raw, ids[0]), (std::vector<std::string>{"1:10"}));
}

TEST_F(ResultsDatabaseTest, ResumeListsUnfinishedKeywordsWithProgressAndKeepsStatesOnReAdd) {
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::vector<std::int64_t> ids =
        database.addKeywords(std::vector<text::Text>{"a", "b", "c", "d"});
    database.commitPage(ids[0], 1, PageRows("a", 1), "", 1, KeywordState::kDone);
    database.commitPage(ids[1], 1, PageRows("b", 1), "/s?wd=b&pn=10", 1);
    database.commitPage(ids[2], 1, PageRows("c", 1), "/s?wd=c&pn=10", 1);
    database.setKeywordState(ids[2], KeywordState::kBlocked, "verification");

    // Adding a list again: known keywords keep id and state, a new one is pending.
    const std::vector<std::int64_t> again =
        database.addKeywords(std::vector<text::Text>{"c", "e", "a"});
    EXPECT_EQ(again[0], ids[2]);
    EXPECT_EQ(again[2], ids[0]);

    std::vector<std::string> resume;
    for (const StoredKeyword& keyword : database.keywordsToResume()) {
        resume.push_back(keyword.text + " " + std::string(KeywordStateName(keyword.state)) + " " +
                         std::to_string(keyword.pagesDone) + " " + keyword.nextPageUrl + " " +
                         keyword.lastCause);
    }
    EXPECT_EQ(resume, (std::vector<std::string>{"b running 1 /s?wd=b&pn=10 ",
                                                "c blocked 1 /s?wd=c&pn=10 verification",
                                                "d pending 0  ", "e pending 0  "}));
    EXPECT_EQ(RowTitles(database, "c"),
              (std::vector<std::string>{
                  "3/1/1 http://www.c-1-1.example.cn/a", "3/1/2 http://www.c-1-2.example.cn/a",
                  "3/1/3 http://www.c-1-3.example.cn/a", "3/1/4 http://www.c-1-4.example.cn/a",
                  "3/1/5 http://www.c-1-5.example.cn/a", "3/1/6 http://www.c-1-6.example.cn/a",
                  "3/1/7 http://www.c-1-7.example.cn/a", "3/1/8 http://www.c-1-8.example.cn/a",
                  "3/1/9 http://www.c-1-9.example.cn/a", "3/1/10 http://www.c-1-10.example.cn/a"}));
    EXPECT_TRUE(RowTitles(database, "unknown").empty());

    const std::int64_t run = database.beginRun("current", "delay = \"2-5\"");
    database.endRun(run);
    RawDatabase raw(db_);
    EXPECT_EQ(raw.value("SELECT profile || ' ' || settings || ' ' || (ended >= started) "
                        "FROM runs"),
              "current delay = \"2-5\" 1");
}

// Runs body as the unprivileged user nobody in a child, where file permissions apply; false
// when this machine has no such user or the test cannot switch to it.
template <class Body>
std::optional<int> AsUnprivilegedUser(Body&& body) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    if (::geteuid() != 0) {
        return InChild(body);  // already unprivileged
    }
    return InChild([&] {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) {
            return 99;
        }
        return body();
    });
}

TEST_F(ResultsDatabaseTest, ReadOnlyFileIsRefusedForWritingAndStaysIntact) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        const std::int64_t id = database.addKeywords(std::vector<text::Text>{"k"})[0];
        database.commitPage(id, 1, PageRows("k", 1), "", 1, KeywordState::kDone);
    }
    ::chmod(dir_.c_str(), 0777);  // the folder is writable, only the file is not
    ::chmod(db_.c_str(), 0444);
    const std::string before = FileBytes(db_);
    const std::optional<int> status = AsUnprivilegedUser([&] {
        try {
            ResultsDatabase::openForWriting(db_);
            return 1;
        } catch (const StoreError& error) {
            if (std::string(error.what()).find("is read-only") == std::string::npos) {
                return 2;
            }
        }
        try {
            return ResultsDatabase::openForReading(db_).rowCount() == 10 ? 0 : 3;
        } catch (const StoreError&) {
            return 4;
        }
    });
    if (!status) {
        GTEST_SKIP() << "no unprivileged user to test file permissions with";
    }
    EXPECT_EQ(*status, 0) << "1: opened for writing, 2: unclear message, 3/4: not readable";
    EXPECT_EQ(FileBytes(db_), before);
}

// A place where a database's folder takes no new file, with the reason the system gives.
struct ReadOnlyPlace {
    const char* name;
    int reason;
    // Runs body in a child process where folder cannot be written; nullopt when this machine
    // cannot make such a place.
    std::optional<int> (*run)(const std::filesystem::path& folder,
                              const std::function<int()>& body);

    friend void PrintTo(const ReadOnlyPlace& c, std::ostream* out) { *out << c.name; }
};

class ReadOnlyPlaceTest : public StoreTest, public ::testing::WithParamInterface<ReadOnlyPlace> {};

// A database there is read as it stands, without the lock or the write-ahead log a writer
// needs; opening one for writing says why it cannot, with the system's own reason, not that of
// a later attempt.
TEST_P(ReadOnlyPlaceTest, ADatabaseIsReadAndWritingNamesTheRealCause) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        const std::int64_t id = database.addKeywords(std::vector<text::Text>{"k"})[0];
        database.commitPage(id, 1, PageRows("k", 1), "", 1, KeywordState::kDone);
    }
    ASSERT_FALSE(std::filesystem::exists(db_.string() + "-wal")) << "closed cleanly";
    const std::filesystem::path fresh = dir_ / "new.db";
    const std::string reason = std::strerror(GetParam().reason);
    const std::string before = FileBytes(db_);
    const std::optional<int> status = GetParam().run(dir_, [&] {
        try {
            if (ResultsDatabase::openForReading(db_).rowCount() != 10) {
                return 1;
            }
        } catch (const StoreError& error) {
            std::fprintf(stderr, "reading: %s\n", error.what());
            return 2;
        }
        for (const std::filesystem::path& file : {db_, fresh}) {
            try {
                ResultsDatabase::openForWriting(file);
                return 3;
            } catch (const StoreError& error) {
                const std::string message = error.what();
                if (message.find(file.string()) == std::string::npos ||
                    message.find(reason) == std::string::npos) {
                    std::fprintf(stderr, "writing: %s\n", error.what());
                    return 4;
                }
            }
        }
        return 0;
    });
    if (!status) {
        GTEST_SKIP() << "this machine cannot make the read-only place";
    }
    EXPECT_EQ(*status, 0) << "1/2: not read, 3: opened for writing, 4: not the real cause";
    EXPECT_EQ(FileBytes(db_), before);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Places, ReadOnlyPlaceTest,
    ::testing::Values(
        // Root writes any folder: the folder is one of root's, the user an ordinary one.
        ReadOnlyPlace{"FolderWithoutWriteRight", EACCES,
                      [](const std::filesystem::path& folder, const std::function<int()>& body) {
                          ::chmod((folder / "results.db").c_str(), 0666);  // the file could be
                          ::chmod(folder.c_str(), 0555);
                          const std::optional<int> status = AsUnprivilegedUser(body);
                          ::chmod(folder.c_str(), 0755);
                          return status;
                      }},
        // A read-only bind mount in a mount namespace of the child's own.
        ReadOnlyPlace{
            "ReadOnlyMount", EROFS,
            [](const std::filesystem::path& folder, const std::function<int()>& body) {
                constexpr int kCannot = 98;
                const int status = InChild([&] {
                    if (::unshare(CLONE_NEWNS) != 0 ||
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                nullptr) != 0) {
                        return kCannot;
                    }
                    return body();
                });
                return status == kCannot ? std::nullopt : std::optional<int>(status);
            }}),
    tavrinel::test_support::CaseName());

TEST_F(ResultsDatabaseTest, FullDiskDuringACommitIsAClearErrorAndKeepsEveryStoredPage) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        database.addKeywords(std::vector<text::Text>{"k"});
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // In a child, because the file size limit is process-wide: pages of long rows until the
    // write-ahead log reaches the limit.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int page = 0;
        try {
            for (page = 1; page < 10'000; ++page) {
                database.commitPage(1, page, PageRows("k", page), "/next", page);
            }
        } catch (const StoreError& error) {
            const std::string line = std::to_string(page - 1) + "\n" + error.what();
            (void)::write(report[1], line.data(), line.size());
            return 0;
        }
        return 1;
    });
    ::close(report[1]);
    std::string reported;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        reported.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    ASSERT_EQ(status, 0) << "the file size limit was never reached";
    const std::size_t newline = reported.find('\n');
    const int pagesStored = std::stoi(reported.substr(0, newline));
    EXPECT_THAT(reported.substr(newline + 1), HasSubstr("what was stored before is kept"));
    ASSERT_GT(pagesStored, 10);

    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    EXPECT_EQ(database.keywords()[0].pagesDone, pagesStored);
    EXPECT_EQ(database.rowCount(), 10 * pagesStored);
    RawDatabase raw(db_);
    EXPECT_EQ(raw.value("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace tavrinel::store
