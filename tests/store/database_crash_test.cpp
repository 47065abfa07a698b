// A harvest killed with SIGKILL at random moments, resumed each time: the database must stay
// intact and hold every committed page whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <random>
#include <thread>

#include "store/results_database.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace tavrinel::store {
namespace {

using test_support::PageRows;
using test_support::RawDatabase;
using test_support::StoreTest;

constexpr int kPagesPerKeyword = 20;

// More keywords than the rounds get through, so every round is killed mid-list.
const std::vector<text::Text>& Keywords() {
    static const std::vector<text::Text> keywords = [] {
        std::vector<text::Text> list;
        for (int i = 0; i < 2000; ++i) {
            list.push_back("keyword " + std::to_string(i));
        }
        return list;
    }();
    return keywords;
}

// The harvest a child runs: resumes every unfinished keyword from its stored progress and
// commits pages of ten rows until the list is done. A killed process loses nothing committed
// at either durability (they differ under power loss only), so both are killed. A byte on
// readyFd says that the first page of this round is committed, so that every round makes
// progress however slowly a loaded machine starts the child.
[[noreturn]] void Harvest(const std::filesystem::path& file, Durability durability, int readyFd) {
    try {
        ResultsDatabase database = ResultsDatabase::openForWriting(file, durability);
        database.addKeywords(Keywords());
        for (const StoredKeyword& keyword : database.keywordsToResume()) {
            for (int page = keyword.pagesDone + 1; page <= kPagesPerKeyword; ++page) {
                const bool last = page == kPagesPerKeyword;
                database.commitPage(keyword.id, page, PageRows(keyword.text, page),
                                    last ? "" : "/s?pn=" + std::to_string(page * 10), page,
                                    last ? KeywordState::kDone : KeywordState::kRunning);
                if (readyFd >= 0) {
                    [[maybe_unused]] const auto written = ::write(readyFd, "r", 1);
                    ::close(readyFd);
                    readyFd = -1;
                }
            }
        }
        ::_exit(0);
    } catch (const StoreError&) {
        ::_exit(1);
    }
}

using DatabaseCrashTest = StoreTest;

TEST_F(DatabaseCrashTest, KilledHarvestsLeaveAnIntactDatabaseOfWholePages) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 80'000);
    int kills = 0;
    for (int round = 0; kills < 25; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            Harvest(
                db_,
                round % 2 == 0 ? Durability::kSurvivesPowerLoss : Durability::kSurvivesProcessCrash,
                ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        // Returns at the first commit, or at once when the child died without one.
        [[maybe_unused]] const auto got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the harvest ended by itself";
        ++kills;

        RawDatabase raw(db_);
        ASSERT_EQ(raw.value("PRAGMA integrity_check"), "ok") << "after kill " << kills;
        if (raw.value("SELECT count(*) FROM sqlite_schema WHERE name = 'keywords'") == "0") {
            continue;  // killed before the schema was committed: an empty database
        }
        // Every page up to a keyword's progress holds its ten rows; no page beyond it exists.
        EXPECT_EQ(raw.value("SELECT count(*) FROM keywords k WHERE "
                            "(SELECT count(*) FROM rows r WHERE r.keyword_id = k.id) "
                            "<> 10 * k.pages_done"),
                  "0");
        EXPECT_EQ(raw.value("SELECT count(*) FROM (SELECT keyword_id, page FROM rows "
                            "GROUP BY keyword_id, page HAVING count(*) <> 10 "
                            "OR max(position) <> 10)"),
                  "0");
        EXPECT_EQ(raw.value("SELECT count(*) FROM rows r JOIN keywords k ON k.id = r.keyword_id "
                            "WHERE r.page > k.pages_done"),
                  "0");
    }

    // Resumed after every kill, the database holds what an uninterrupted harvest stores in the
    // same number of pages: whole keywords in list order, then part of the next one.
    ResultsDatabase database = ResultsDatabase::openForReading(db_);
    std::int64_t pagesDone = 0;
    std::vector<std::string> progress;
    for (const StoredKeyword& keyword : database.keywords()) {
        pagesDone += keyword.pagesDone;
        if (keyword.pagesDone > 0) {
            progress.push_back(std::to_string(keyword.pagesDone) +
                               std::string(KeywordStateName(keyword.state)));
        }
    }
    ASSERT_GT(progress.size(), 2u) << "the resumed harvests made little progress";
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_EQ(progress[i], std::to_string(kPagesPerKeyword) + "done") << "keyword " << i;
    }
    std::vector<std::string> wrong;
    std::int64_t rows = 0;
    database.forEachRow(std::nullopt, [&](const StoredRowView& row) {
        const auto keyword = static_cast<std::size_t>(row.keywordId - 1);
        const run::ResultRow expected =
            PageRows(Keywords()[keyword], row.page)[static_cast<std::size_t>(row.position - 1)];
        if (row.title != expected.title || row.landingUrl != expected.landingUrl ||
            row.domain != expected.domain) {
            wrong.push_back(std::to_string(row.keywordId) + "/" + std::to_string(row.page) + "/" +
                            std::to_string(row.position));
        }
        ++rows;
    });
    EXPECT_EQ(rows, 10 * pagesDone);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrinel::store
