/*
 * Tests RowStore, a list of four-column result rows addressed by row and column index. Rows are
 * appended with an id and filled by setCell; reads of rows or columns that do not exist return
 * empty, and writes to them are dropped. A store built with a callback calls it once per batch of
 * changes. A batch ends when takeChanges collects the row count and the span of written rows. The
 * last test runs several writer threads against a concurrent reader.
 */
#include "app/row_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavrinel::app {
namespace {

using run::kDomainColumn;
using run::kIdColumn;
using run::kLandingUrlColumn;
using run::kTitleColumn;

TEST(RowStoreTest, AppendsRowsAndAddressesCellsByIndex) {
    RowStore store;
    // appendRow returns the new row's index, counting from 0.
    EXPECT_EQ(store.appendRow("1"), 0);
    EXPECT_EQ(store.appendRow("2"), 1);
    store.setCell(1, kTitleColumn, "t");
    store.setCell(1, kLandingUrlColumn, "http://a.example/");
    store.setCell(1, kDomainColumn, "a.example");

    EXPECT_EQ(store.rowCount(), 2);
    // Cells that were never written read as empty strings.
    EXPECT_EQ(store.row(0), (run::ResultRow{"1", "", "", ""}));
    EXPECT_EQ(store.row(1), (run::ResultRow{"2", "t", "http://a.example/", "a.example"}));
    EXPECT_EQ(store.cell(1, kIdColumn), "2");
}

TEST(RowStoreTest, RowsAndColumnsThatDoNotExistReadEmptyAndIgnoreWrites) {
    RowStore store;
    store.appendRow("1");
    for (const auto& [row, column] :
         std::vector<std::pair<int, int>>{{-1, kTitleColumn}, {1, kTitleColumn}, {0, -1}, {0, 4}}) {
        store.setCell(row, column, "x");
        EXPECT_EQ(store.cell(row, column), "") << row << "," << column;
    }
    EXPECT_EQ(store.row(0), (run::ResultRow{"1", "", "", ""}));
    // A row that does not exist reads as a default ResultRow.
    EXPECT_EQ(store.row(5), run::ResultRow{});
}

TEST(RowStoreTest, ClearEmptiesTheListAndIndicesStartAgain) {
    RowStore store;
    store.appendRow("1");
    store.appendRow("2");
    store.clear();
    EXPECT_EQ(store.rowCount(), 0);
    // After clear, row 1 no longer exists, so this write is dropped and cannot land on a row
    // appended later.
    store.setCell(1, kTitleColumn, "late write to a deleted row");
    EXPECT_EQ(store.appendRow("1"), 0);
    EXPECT_EQ(store.cell(1, kTitleColumn), "");
}

TEST(RowStoreTest, PromptsOncePerBatchAndReportsWhatChanged) {
    int prompts = 0;
    RowStore store([&] { ++prompts; });
    store.appendRow("1");
    store.appendRow("2");
    store.appendRow("3");
    // Three appends give one prompt: the callback is not called again until takeChanges ends the
    // batch.
    EXPECT_EQ(prompts, 1);
    RowStore::Changes changes = store.takeChanges();
    EXPECT_EQ(changes.rowCount, 3);
    // With no cell written, the span is empty, shown by firstWrittenRow being greater than
    // lastWrittenRow.
    EXPECT_GT(changes.firstWrittenRow, changes.lastWrittenRow);  // appends are no writes

    store.setCell(2, kTitleColumn, "c");
    store.setCell(0, kTitleColumn, "a");
    // Writes to a row that does not exist are dropped and do not widen the span.
    store.setCell(9, kTitleColumn, "no such row");
    // takeChanges started a new batch, so these writes prompt once more.
    EXPECT_EQ(prompts, 2);
    changes = store.takeChanges();
    EXPECT_EQ(changes.rowCount, 3);
    EXPECT_EQ(changes.firstWrittenRow, 0);
    // The span covers rows 0 to 2 even though row 1 was not written: it is a minimum and maximum,
    // not a set of rows.
    EXPECT_EQ(changes.lastWrittenRow, 2);

    // Taking again with nothing new gives an empty span.
    changes = store.takeChanges();
    EXPECT_GT(changes.firstWrittenRow, changes.lastWrittenRow);
}

// Several runs append and fill rows while an export reads them: every operation is atomic, so
// a reader sees each cell either empty or whole, and no row is lost.
TEST(RowStoreTest, ConcurrentWritersAndReadersKeepEveryRowWhole) {
    constexpr int kWriters = 4;
    constexpr int kRowsEach = 5000;
    // The prompt does nothing, since the reader drains changes itself.
    RowStore store([] {});
    std::atomic<bool> writing{true};
    std::atomic<int> tornReads{0};

    std::thread reader([&] {
        while (writing.load()) {
            const int count = store.rowCount();
            // Samples every 97th row to keep each pass short while the writers run.
            for (int row = 0; row < count; row += 97) {
                const std::string title = store.cell(row, kTitleColumn);
                // A title must be either empty, because it is not yet set, or exactly "title "
                // plus its own row's id; anything else counts as a torn or misplaced read.
                if (!title.empty() && title != "title " + store.cell(row, kIdColumn)) {
                    ++tornReads;
                }
            }
            // takeChanges also runs concurrently with the writers.
            store.takeChanges();
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRowsEach; ++i) {
                const std::string id = std::to_string(w) + "-" + std::to_string(i);
                const int row = store.appendRow(id);
                store.setCell(row, kTitleColumn, "title " + id);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    writing = false;
    reader.join();

    // Every append from every writer must be kept.
    ASSERT_EQ(store.rowCount(), kWriters * kRowsEach);
    EXPECT_EQ(tornReads.load(), 0);
    // Once all writers have joined, every title must match its row's id.
    for (int row = 0; row < store.rowCount(); ++row) {
        ASSERT_EQ(store.cell(row, kTitleColumn), "title " + store.cell(row, kIdColumn));
    }
}

}  // namespace
}  // namespace tavrinel::app
