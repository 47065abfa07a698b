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

#include "run/configuration.h"
#include "run/keyword_run.h"
#include "run/run_observer.h"
#include "run/run_request.h"
#include "serp/profile.h"
#include "sim/page_layout.h"
#include "sim/search_simulator.h"

namespace {

using namespace tavrinel;

// A run that nobody watches: rows are only counted.
class RowCounter final : public run::RunObserver {
  public:
    run::RowSlot rowAppended(const text::Text&, const text::Text&) override {
        return {static_cast<int>(rows_), std::to_string(++rows_)};
    }
    void rowFilled(const run::RowSlot&, const run::ResultRow&) override {}
    void runEnded(const run::RunOutcome&) override {}
    std::int64_t rows() const { return rows_; }

  private:
    std::int64_t rows_ = 0;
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
    run::CollectionSettings settings =
        run::SettingsFromUtf8(simulator.searchUrlTemplate(), simulator.siteRoot(),
                              current ? serp::Profile::kCurrent : serp::Profile::kClassic);
    settings.parallel = parallel;

    std::int64_t rows = 0;
    std::size_t requests = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        simulator.clearRequests();
        RowCounter counter;
        run::RunRequest request;
        request.keyword = "Morvesk";
        request.pageCount = kPages;
        run::KeywordRun(settings).run(request, counter);
        rows += counter.rows();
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
