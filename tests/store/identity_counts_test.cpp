#include "store/identity_counts.h"

#include <sqlite3.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "store/results_database.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "support/case_name.h"

namespace tavrinel::store {
namespace {

using test_support::FileBytes;
using test_support::PageRows;
using test_support::RawDatabase;
using test_support::StoreTest;

// "name requests/verifications/failures state", one per identity, to compare whole lists.
std::vector<std::string> Shown(const std::vector<IdentityCount>& identities) {
    std::vector<std::string> shown;
    for (const IdentityCount& each : identities) {
        shown.push_back(each.identity + " " + std::to_string(each.requests) + "/" +
                        std::to_string(each.verifications) + "/" + std::to_string(each.failures) +
                        " " + each.state);
    }
    return shown;
}

struct MaskCase {
    const char* name;
    const char* identity;
    const char* stored;
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, CredentialsAreMaskedAndOtherNamesKept) {
    EXPECT_EQ(WithoutCredentials(GetParam().identity), GetParam().stored);
    EXPECT_EQ(WithoutCredentials(GetParam().stored), GetParam().stored);  // masking twice
}

INSTANTIATE_TEST_SUITE_P(
    Names, MaskTest,
    ::testing::Values(
        MaskCase{"Direct", "direct", "direct"},
        MaskCase{"SourceAddress", "source:127.0.0.2", "source:127.0.0.2"},
        MaskCase{"ProxyWithout", "http://proxy:8080", "http://proxy:8080"},
        MaskCase{"UserAndPassword", "http://user:secret@proxy:8080", "http://***:***@proxy:8080"},
        MaskCase{"UserAlone", "socks5h://user@proxy:1080", "socks5h://***@proxy:1080"},
        MaskCase{"NoScheme", "user:secret@proxy:8080", "***:***@proxy:8080"},
        MaskCase{"AtInPassword", "http://user:se@cret@proxy:8080", "http://***:***@proxy:8080"},
        MaskCase{"AlreadyMasked", "http://***:***@proxy:8080", "http://***:***@proxy:8080"}),
    tavrinel::test_support::CaseName());

using IdentityCountsTest = StoreTest;

// Recording after every page rewrites the run's rows: the last counts and state are read back,
// in the order the identities first came, one row per identity.
TEST_F(IdentityCountsTest, ARunsCountsAreRewrittenNotDuplicated) {
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::int64_t run = database.beginRun("current", "pages=2");
    database.recordIdentities(run,
                              std::vector<IdentityCount>{{"direct", 1, 0, 0, "ready"},
                                                         {"source:127.0.0.2", 2, 0, 1, "ready"}});
    database.recordIdentities(run,
                              std::vector<IdentityCount>{{"source:127.0.0.2", 3, 1, 2, "dead"},
                                                         {"direct", 5, 0, 0, "cooling"},
                                                         {"http://proxy:8080", 1, 0, 0, "ready"}});
    EXPECT_EQ(Shown(database.identities()),
              (std::vector<std::string>{"direct 5/0/0 cooling", "source:127.0.0.2 3/1/2 dead",
                                        "http://proxy:8080 1/0/0 ready"}));
    EXPECT_EQ(RawDatabase(db_).value("SELECT count(*) FROM identity_counts"), "3");

    // A reader sees the same; a newer run that has recorded nothing yet leaves the last one's.
    EXPECT_EQ(Shown(ResultsDatabase::openForReading(db_).identities()),
              Shown(database.identities()));
    const std::int64_t next = database.beginRun("current", "pages=2");
    EXPECT_EQ(database.identities().size(), 3U);
    database.recordIdentities(next, std::vector<IdentityCount>{{"direct", 2, 0, 0, "ready"}});
    EXPECT_EQ(Shown(database.identities()), (std::vector<std::string>{"direct 2/0/0 ready"}));
}

// One transaction: a state the table does not know, or a run not stored, refuses the whole
// call and leaves what was recorded before.
TEST_F(IdentityCountsTest, ARefusedRecordChangesNothing) {
    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    const std::int64_t run = database.beginRun("current", "pages=1");
    database.recordIdentities(run, std::vector<IdentityCount>{{"direct", 1, 0, 0, "ready"}});
    EXPECT_THROW(database.recordIdentities(
                     run, std::vector<IdentityCount>{{"direct", 9, 0, 0, "ready"},
                                                     {"source:127.0.0.2", 1, 0, 0, "busy"}}),
                 StoreError);
    EXPECT_THROW(database.recordIdentities(
                     run + 1, std::vector<IdentityCount>{{"direct", 9, 0, 0, "ready"}}),
                 StoreError);
    EXPECT_EQ(Shown(database.identities()), (std::vector<std::string>{"direct 1/0/0 ready"}));
}

// A name that still holds a user and password is stored masked: the secret is nowhere in the
// file, and two records of the same proxy stay one row.
TEST_F(IdentityCountsTest, CredentialsNeverReachTheFile) {
    {
        ResultsDatabase database = ResultsDatabase::openForWriting(db_);
        const std::int64_t run = database.beginRun("current", "pages=1");
        for (const std::int64_t requests : {1, 2}) {
            database.recordIdentities(
                run, std::vector<IdentityCount>{
                         {"http://harvester:s3cr3t-pw@proxy:8080", requests, 0, 0, "ready"}});
        }
        EXPECT_EQ(Shown(database.identities()),
                  (std::vector<std::string>{"http://***:***@proxy:8080 2/0/0 ready"}));
    }
    EXPECT_EQ(RawDatabase(db_).value("SELECT identity FROM identity_counts"),
              "http://***:***@proxy:8080");
    for (const char* file : {"", "-wal"}) {
        const std::string bytes = FileBytes(db_.string() + file);
        EXPECT_EQ(bytes.find("s3cr3t-pw"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("harvester"), std::string::npos) << file;
    }
}

// A database of the schema before identities is read as it stands with none to show, and
// opened for writing gets the table and keeps its keywords, rows and runs.
TEST_F(IdentityCountsTest, TheUpgradeAddsTheTableAndKeepsEverything) {
    {
        RawDatabase raw(db_);  // makes the file; the steps before identities, as released
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        ApplyMigrations(db, SchemaMigrations().first(kIdentityCountsSchema - 1));
        sqlite3_close(db);
        raw.exec(
            "INSERT INTO runs (id, profile, settings, started) VALUES (1, 'current', 'pages=1', 0);"
            "INSERT INTO keywords (id, text, state, pages_done) VALUES (1, 'old', 'done', 1);"
            "INSERT INTO rows VALUES (1, 1, 1, 'T', 'http://a.cn/', 'a.cn', 0);");
        ASSERT_EQ(raw.value("PRAGMA user_version"), std::to_string(kIdentityCountsSchema - 1));
    }
    EXPECT_TRUE(ResultsDatabase::openForReading(db_).identities().empty());
    EXPECT_EQ(RawDatabase(db_).value("PRAGMA user_version"),
              std::to_string(kIdentityCountsSchema - 1));

    ResultsDatabase database = ResultsDatabase::openForWriting(db_);
    EXPECT_EQ(RawDatabase(db_).value("PRAGMA user_version"),
              std::to_string(CurrentSchemaVersion()));
    EXPECT_EQ(database.rowCount(), 1);
    ASSERT_EQ(database.keywords().size(), 1U);
    EXPECT_EQ(database.keywords()[0].text, "old");
    EXPECT_TRUE(database.identities().empty());
    database.recordIdentities(1, std::vector<IdentityCount>{{"direct", 1, 0, 0, "ready"}});
    EXPECT_EQ(Shown(database.identities()), (std::vector<std::string>{"direct 1/0/0 ready"}));
    database.commitPage(1, 2, PageRows("old", 2), "", 2, KeywordState::kDone);
    EXPECT_EQ(database.rowCount(), 11);
}

}  // namespace
}  // namespace tavrinel::store
