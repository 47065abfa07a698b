// Result-page requests per 1,000 rows at 10 and at 50 results a page: a whole run of a keyword
// with 1,000 results against the simulator (cap lifted), in either profile. The counter
// page_requests_per_1000_rows is the figure; a run at 50 a page should ask about a fifth of
// the pages one at 10 does.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "run/configuration.h"
#include "run/keyword_run.h"
#include "run/run_observer.h"
#include "run/run_request.h"
#include "serp/profile.h"
#include "sim/page_layout.h"
#include "sim/search_simulator.h"

namespace {

using namespace tavrinel;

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

// Arguments: results a page (10 or 50), profile (0 classic, 1 today's).
void BM_PageRequestsPerRows(benchmark::State& state) {
    const int perPage = static_cast<int>(state.range(0));
    const bool current = state.range(1) == 1;
    constexpr int kRows = 1000;
    sim::SimulatorOptions options;
    options.resultCount = kRows;
    options.resultCap = 0;
    options.layout = current ? sim::PageLayout::kCurrent : sim::PageLayout::kClassic;
    sim::SearchSimulator simulator(options);
    simulator.start();
    run::CollectionSettings settings =
        run::SettingsFromUtf8(simulator.searchUrlTemplate(), simulator.siteRoot(),
                              current ? serp::Profile::kCurrent : serp::Profile::kClassic);
    settings.filters.perPage = perPage;
    settings.parallel = 8;

    std::int64_t rows = 0;
    std::size_t pageRequests = 0;
    for (auto _ : state) {
        simulator.clearRequests();
        RowCounter counter;
        run::RunRequest request;
        request.keyword = "Morvesk";
        request.pageCount = kRows / perPage;
        run::KeywordRun(settings).run(request, counter);
        rows += counter.rows();
        for (const sim::RecordedRequest& recorded : simulator.requests()) {
            pageRequests += sim::TargetPath(recorded.target) == "/s" ? 1 : 0;
        }
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    state.counters["page_requests_per_1000_rows"] =
        static_cast<double>(pageRequests) * 1000.0 / static_cast<double>(rows);
}

BENCHMARK(BM_PageRequestsPerRows)
    ->ArgNames({"per_page", "current"})
    ->ArgsProduct({{10, 50}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
