// A list harvested by the executable over 1, 2, 4 and 8 identities (source addresses
// 127.0.0.2 and up) against the simulator with a ration per client address and --delay 1-2:
// the wall time should fall about k-fold with k identities, since each identity is paced on
// its own. Also the link requests per row whose result has no usable mu: exactly one.
//
// BENCH_KEYWORDS sets the list's length (default 8; at 1-2 s a request, one identity needs
// about 30 s a keyword of 5 pages).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/page_layout.h"
#include "sim/search_simulator.h"

namespace {

using namespace tavrinel;
namespace fs = std::filesystem;

int KeywordCount() {
    const char* given = std::getenv("BENCH_KEYWORDS");
    return given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : 8;
}

// Runs the executable with args, its output thrown away; its exit status.
int RunQuietly(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), TAVRINEL_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    char noConfig[] = "XDG_CONFIG_HOME=/nonexistent";
    char* envp[] = {noConfig, nullptr};
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, TAVRINEL_BINARY, &actions, nullptr, argv.data(), envp) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ListOverIdentities(benchmark::State& state) {
    const int identities = static_cast<int>(state.range(0));
    const int keywords = KeywordCount();
    constexpr int kResults = 50;  // five pages of ten
    sim::SimulatorOptions options;
    options.resultCount = kResults;
    options.layout = sim::PageLayout::kCurrent;
    options.limitPages = 40;
    options.limitWindow = std::chrono::seconds(60);
    options.penalty = std::chrono::seconds(300);
    sim::SearchSimulator simulator(options);
    simulator.start();
    const fs::path proxies = fs::temp_directory_path() / "tavrinel-bench-identities.txt";
    {
        std::ofstream file(proxies);
        for (int i = 0; i < identities; ++i) {
            file << "source:127.0.0." << i + 2 << "\n";
        }
    }
    std::vector<std::string> args{"collect",
                                  "--template",
                                  simulator.searchUrlTemplate(),
                                  "--site-root",
                                  simulator.siteRoot(),
                                  "--profile",
                                  "current",
                                  "--pages",
                                  "5",
                                  "--delay",
                                  "1-2",
                                  "--quiet",
                                  "--proxies",
                                  proxies.string()};
    for (int k = 0; k < keywords; ++k) {
        args.push_back("bench-" + std::to_string(k));
    }
    int status = 0;
    for (auto _ : state) {
        simulator.clearRequests();
        status = RunQuietly(args);
    }
    std::size_t pages = 0;
    std::size_t links = 0;
    for (const sim::RecordedRequest& request : simulator.requests()) {
        pages += sim::TargetPath(request.target) == "/s" ? 1 : 0;
        links += sim::TargetPath(request.target) == "/link" ? 1 : 0;
    }
    // The simulator leaves out the mu of every third result.
    int withoutMu = 0;
    for (int i = 0; i < kResults; ++i) {
        withoutMu += i % 3 == 2 ? 1 : 0;
    }
    state.counters["exit"] = status;
    state.counters["page_requests"] = static_cast<double>(pages);
    state.counters["link_requests_per_row_without_mu"] =
        static_cast<double>(links) / (static_cast<double>(withoutMu) * keywords);
    fs::remove(proxies);
}

BENCHMARK(BM_ListOverIdentities)
    ->ArgName("identities")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
