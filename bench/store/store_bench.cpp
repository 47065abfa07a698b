// Rows written through commitPage (pages of ten rows, as a harvest stores them) at both
// durabilities, and exports from a database of a million rows, half of them duplicates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/database_export.h"
#include "store/results_database.h"

namespace {

using namespace tavrinel;

constexpr int kRowsPerPage = 10;
constexpr int kMillion = 1'000'000;

// The process id in the name keeps runs that happen at the same time from sharing files.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("tavrinel-bench-" + std::to_string(::getpid()) + "-" + name);
}

// Removes the database file and its "-wal", "-shm" and ".lock" companions. Files that do not exist
// are skipped, so this also works before the first run.
void RemoveDatabase(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
        std::filesystem::remove(file.string() + suffix);
    }
}

// Ten rows of a page, the sizes of real ones; site numbers repeat every half million rows.
std::vector<run::ResultRow> Page(std::int64_t firstRow) {
    std::vector<run::ResultRow> rows;
    for (int i = 0; i < kRowsPerPage; ++i) {
        // Site numbers wrap at half a million, so rows 500000 onward repeat the sites of rows 0
        // onward.
        const std::int64_t site = (firstRow + i) % (kMillion / 2);
        const std::string domain = "www.site-" + std::to_string(site) + ".example.cn";
        rows.push_back({std::to_string(i + 1), "Title of site " + std::to_string(site),
                        "http://" + domain + "/page/" + std::to_string(site), domain});
    }
    return rows;
}

// range(0) carries the durability. Every iteration commits the same ten rows under the next page
// number.
void CommitPages(benchmark::State& state) {
    const auto durability = static_cast<store::Durability>(state.range(0));
    const auto file = TempPath("commit.db");
    RemoveDatabase(file);
    {
        store::ResultsDatabase database = store::ResultsDatabase::openForWriting(file, durability);
        const std::int64_t keyword = database.addKeywords(std::vector<text::Text>{"k"})[0];
        const std::vector<run::ResultRow> rows = Page(0);
        int page = 0;
        for (auto _ : state) {
            ++page;
            database.commitPage(keyword, page, rows, "/s?wd=k&pn=" + std::to_string(page * 10),
                                page);
        }
        // After the loop the database must hold page*10 rows, one page per iteration; otherwise
        // the result is marked as an error.
        if (database.rowCount() != static_cast<std::int64_t>(page) * kRowsPerPage) {
            state.SkipWithError("rows missing");
        }
    }
    // A rate counter: iterations times ten rows, divided by the elapsed time.
    state.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRowsPerPage), benchmark::Counter::kIsRate);
    RemoveDatabase(file);
}
// Wall-clock time over at least two seconds, once per durability.
BENCHMARK(CommitPages)
    ->ArgName("normal")
    ->Arg(static_cast<int>(store::Durability::kSurvivesPowerLoss))
    ->Arg(static_cast<int>(store::Durability::kSurvivesProcessCrash))
    ->MinTime(2.0)
    ->UseRealTime();

// A million rows over 100 keywords of 1,000 pages, made once and removed at exit.
struct MillionRows {
    std::filesystem::path file = TempPath("million.db");
    // 100 keywords of 1000 pages of 10 rows make 1,000,000 rows. The row counter moves ten per
    // page, so Page covers row numbers 0 to 999990 and each site appears twice.
    MillionRows() {
        RemoveDatabase(file);
        store::ResultsDatabase database =
            store::ResultsDatabase::openForWriting(file, store::Durability::kSurvivesProcessCrash);
        std::int64_t row = 0;
        for (int k = 0; k < 100; ++k) {
            const std::int64_t keyword =
                database.addKeywords(std::vector<text::Text>{"keyword " + std::to_string(k)})[0];
            for (int page = 1; page <= 1000; ++page) {
                database.commitPage(keyword, page, Page(row), "", page);
                row += kRowsPerPage;
            }
        }
    }
    // Runs at static destruction, which removes the shared database when the process exits.
    ~MillionRows() { RemoveDatabase(file); }
};

const std::filesystem::path& MillionRowDatabase() {
    // A function-local static: the database is built on the first call only and shared by the
    // export and read benchmarks.
    static const MillionRows rows;
    return rows.file;
}

void ExportMillionRowsFromDatabase(benchmark::State& state) {
    const std::vector<std::filesystem::path> databases = {MillionRowDatabase()};
    const auto out = TempPath("export.txt");
    const auto mode = static_cast<exports::ExportMode>(state.range(0));
    // The first, untimed export must return half a million, the number of distinct sites Page
    // produces; any other count skips the timed loop.
    if (store::ExportFromDatabases(databases, mode, out, exports::ExportEncoding::kSystem) !=
        static_cast<std::size_t>(kMillion / 2)) {
        state.SkipWithError("wrong line count");
        return;
    }
    for (auto _ : state) {
        store::ExportFromDatabases(databases, mode, out, exports::ExportEncoding::kSystem);
    }
    state.counters["rows"] = kMillion;
    std::filesystem::remove(out);
}
BENCHMARK(ExportMillionRowsFromDatabase)
    ->ArgName("mode")
    ->Arg(static_cast<int>(exports::ExportMode::kDomains))
    ->Arg(static_cast<int>(exports::ExportMode::kFullRows))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading the rows alone, without building lines.
void ReadMillionRows(benchmark::State& state) {
    // Read-only access; summing the field sizes gives each row some work that DoNotOptimize keeps
    // from being removed.
    store::ResultsDatabase database = store::ResultsDatabase::openForReading(MillionRowDatabase());
    for (auto _ : state) {
        std::size_t bytes = 0;
        database.forEachRow(std::nullopt, [&bytes](const store::StoredRowView& row) {
            bytes += row.title.size() + row.landingUrl.size() + row.domain.size();
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = kMillion;
}
BENCHMARK(ReadMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
