// Exporting a million rows, half of them duplicates, next to awk '!seen[$0]++' over the same
// lines in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/export_prompts.h"
#include "frontend/memory_results_list.h"
#include "frontend/results_exporter.h"
#include "run/result_row.h"

namespace {

using namespace tavrinel;

constexpr int kRows = 1'000'000;

// A million rows in the in-memory results list, each cell read under its lock as the window's
// row store reads them.
const frontend::MemoryResultsList& Rows() {
    static frontend::MemoryResultsList rows;
    static std::once_flag filled;
    std::call_once(filled, [] {
        for (int i = 0; i < kRows; ++i) {
            const int site = i % (kRows / 2);  // every row appears twice
            const std::string domain = "www.site-" + std::to_string(site) + ".example.cn";
            frontend::FillRow(rows, rows.appendRow(std::to_string(i + 1)),
                              {.id = {},
                               .title = "Title of site " + std::to_string(site),
                               .landingUrl = "http://" + domain + "/page/" + std::to_string(site),
                               .domain = domain});
        }
    });
    return rows;
}

// The save dialog always answers path; the outcome box is only remembered.
class AnsweredPrompts : public frontend::ExportPrompts {
  public:
    explicit AnsweredPrompts(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> chooseExportFile() override { return path_; }
    void showMessage(const text::Text& message, frontend::MessageIcon) override {
        lastMessage = message;
    }
    text::Text lastMessage;

  private:
    std::string path_;
};

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("tavrinel-bench-" + std::to_string(::getpid()) + "-" + name);
}

void ExportMillionRows(benchmark::State& state) {
    const frontend::MemoryResultsList& rows = Rows();
    const std::string path = TempPath("export.txt").string();
    AnsweredPrompts prompts(path);
    const auto mode = static_cast<exports::ExportMode>(state.range(0));
    if (!frontend::ResultsExporter::run(rows, prompts, mode) ||
        std::filesystem::file_size(path) == 0) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        frontend::ResultsExporter::run(rows, prompts, mode);
    }
    state.counters["rows"] = kRows;
    std::filesystem::remove(path);
}
BENCHMARK(ExportMillionRows)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same full-row lines through awk, timed as a whole process.
void AwkSeenOverSameLines(benchmark::State& state) {
    const frontend::MemoryResultsList& rows = Rows();
    const auto input = TempPath("lines.txt");
    const auto output = TempPath("awk.txt");
    {
        std::ofstream lines(input, std::ios::binary);
        for (int row = 0; row < kRows; ++row) {
            lines << rows.cell(row, 1) << '\t' << rows.cell(row, 2) << '\t' << rows.cell(row, 3)
                  << '\n';
        }
    }
    const std::string command =
        "awk '!seen[$0]++' '" + input.string() + "' > '" + output.string() + "'";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("awk failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}
BENCHMARK(AwkSeenOverSameLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The in-memory part alone: reading cells, de-duplicating and joining the lines.
void BuildExportContent(benchmark::State& state) {
    const frontend::MemoryResultsList& rows = Rows();
    const auto mode = static_cast<exports::ExportMode>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(frontend::ResultsExporter::buildContent(rows, mode));
    }
}
BENCHMARK(BuildExportContent)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
