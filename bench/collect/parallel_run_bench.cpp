// Whole runs against the simulator at a fixed latency per response, with 1, 4 and 8 link
// requests of a page in flight at once. Counters: rows per second; the share of the physical
// limit (every request paying the latency one after the other) that a run reaches; process CPU
// time per row (the simulator's threads included, as it runs in this process); peak resident
// memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

#include "collect/collection_run.h"
#include "collect/configuration.h"
#include "collect/memory_results_list.h"
#include "collect/page_counter.h"
#include "collect/profile.h"
#include "collect/run_controls.h"
#include "collect/ui_texts.h"
#include "sim/page_layout.h"
#include "sim/search_simulator.h"

namespace {

using namespace tavrinel;

// Controls of a run that nobody watches: the page counter's verdict is the only state.
class QuietControls final : public collect::RunControls {
  public:
    explicit QuietControls(text::Text pageCount) : pageCount_(std::move(pageCount)) {}
    text::Text keywordText() override { return "Morvesk"; }
    text::Text pageCountText() override { return pageCount_; }
    text::Text startButtonCaption() override {
        std::lock_guard lock(mutex_);
        return button_;
    }
    void setStartButtonCaption(const text::Text& caption) override {
        std::lock_guard lock(mutex_);
        button_ = caption;
    }
    void setWindowCaption(const text::Text&) override {}
    void resetPageCounter() override { counter_.reset(); }
    void raisePageFeedback(std::int32_t pageNumber) override {
        if (counter_.report(pageNumber) == collect::PageFeedback::kLastPage) {
            setStartButtonCaption(collect::ui::StartCaption());
        }
    }
    void showMessage(const text::Text&, collect::MessageIcon) override {}

  private:
    std::mutex mutex_;
    text::Text pageCount_;
    text::Text button_ = collect::ui::StopCaption();
    collect::PageCounter counter_;
};

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

// Arguments: latency in ms, link requests at once, profile (0 classic against the legacy
// layout, 1 today's profile against today's layout, where a third of the results need a link
// request).
void BM_ParallelRun(benchmark::State& state) {
    const auto latency = std::chrono::milliseconds{state.range(0)};
    const int parallel = static_cast<int>(state.range(1));
    const bool current = state.range(2) == 1;
    // 20 rows; 3 result pages in the classic profile, which fetches the one after the last.
    constexpr int kPages = 2;
    sim::SimulatorOptions options;
    options.latency = latency;
    options.layout = current ? sim::PageLayout::kCurrent : sim::PageLayout::kClassic;
    sim::SearchSimulator simulator(options);
    simulator.start();
    collect::CollectionSettings settings =
        collect::SettingsFromUtf8(simulator.searchUrlTemplate(), simulator.siteRoot());
    settings.parallel = parallel;
    settings.profile = current ? collect::Profile::kCurrent : collect::Profile::kClassic;

    std::int64_t rows = 0;
    std::size_t requests = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        simulator.clearRequests();
        QuietControls controls(std::to_string(kPages));
        collect::MemoryResultsList results;
        collect::CollectionRun(controls, results, settings).collect("Morvesk", kPages);
        rows += results.rowCount();
        requests += simulator.requestCount();
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    // Seconds the requests take one after the other, each paying the latency once, per second
    // of the run: 1 means a run as fast as one request at a time can be.
    state.counters["share_of_limit"] = benchmark::Counter(
        static_cast<double>(requests) * static_cast<double>(latency.count()) / 1000.0,
        benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_row"] = cpu * 1e6 / static_cast<double>(rows);
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}

BENCHMARK(BM_ParallelRun)
    ->ArgNames({"latency_ms", "parallel", "current"})
    ->ArgsProduct({{20, 100}, {1, 4, 8}, {0, 1}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
