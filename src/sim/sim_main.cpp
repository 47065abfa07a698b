// tavrinel-sim: the simulated search engine as a process of its own, for trying the collector
// by hand against loopback.

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/digits.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"

namespace {

// The largest page count and window --limit takes, far beyond any useful setting.
constexpr unsigned kMaxLimitNumber = 1'000'000;

struct PageLimit {
    int pages;
    int seconds;
};

// "N/SECONDS", both whole numbers from 1: nothing for any other form.
std::optional<PageLimit> ParsePageLimit(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto pages = tavrinel::sim::ParseDigits<unsigned>(text.substr(0, slash));
    const auto seconds = tavrinel::sim::ParseDigits<unsigned>(text.substr(slash + 1));
    if (!pages || !seconds || *pages == 0 || *seconds == 0 || *pages > kMaxLimitNumber ||
        *seconds > kMaxLimitNumber) {
        return std::nullopt;
    }
    return PageLimit{static_cast<int>(*pages), static_cast<int>(*seconds)};
}

}  // namespace

int main(int argc, char** argv) {
    using tavrinel::sim::SearchSimulator;
    using tavrinel::sim::SimulatorOptions;

    SimulatorOptions options;
    int latencyMs = 0;
    CLI::App app{"Simulated search engine on 127.0.0.1 for the Tavrinel collector"};
    app.add_option("--port", options.port, "port to listen on; 0 takes any free one")
        ->capture_default_str();
    app.add_option("--results", options.resultCount, "results of an ordinary keyword")
        ->check(CLI::Range(0, tavrinel::sim::kMaxResultCount))
        ->capture_default_str();
    app.add_option("--cap", options.resultCap,
                   "results served of one search at most; later pages repeat the last (0: all)")
        ->check(CLI::Range(0, tavrinel::sim::kMaxResultCount))
        ->capture_default_str();
    app.add_option("--latency-ms", latencyMs, "wait before each response, in milliseconds")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    std::string layout = "classic";
    app.add_option("--layout", layout, "markup of the result pages: current or classic")
        ->check(CLI::IsMember({"current", "classic"}))
        ->capture_default_str();
    std::string limit;
    CLI::Option* limitOption =
        app.add_option("--limit", limit,
                       "more than N result pages from one client address within "
                       "SECONDS send that address to the security verification")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    return ParsePageLimit(text) ? std::string()
                                                : "expected N/SECONDS, both whole numbers "
                                                  "from 1, such as 10/60";
                },
                ""))
            ->type_name("N/SECONDS");
    int penaltySeconds = 60;
    app.add_option("--penalty", penaltySeconds,
                   "how long, in seconds, an address over the --limit is sent to the "
                   "verification before its count starts afresh")
        ->check(CLI::Range(0, static_cast<int>(kMaxLimitNumber)))
        ->needs(limitOption)
        ->type_name("SECONDS")
        ->capture_default_str();
    std::vector<std::string> refused;
    app.add_option("--refuse", refused,
                   "a client address (such as 127.0.0.2) whose result pages are always sent "
                   "to the security verification; may be repeated")
        ->check(CLI::ValidIPV4)
        ->type_name("ADDRESS");
    CLI11_PARSE(app, argc, argv);
    if (const std::optional<PageLimit> parsed = ParsePageLimit(limit)) {
        options.limitPages = parsed->pages;
        options.limitWindow = std::chrono::seconds(parsed->seconds);
        options.penalty = std::chrono::seconds(penaltySeconds);
    }
    options.refusedAddresses.insert(refused.begin(), refused.end());
    options.layout = layout == "classic" ? tavrinel::sim::PageLayout::kClassic
                                         : tavrinel::sim::PageLayout::kCurrent;
    options.latency = std::chrono::milliseconds(latencyMs);

    // Blocked before the serving threads start, so that they inherit the mask and only the
    // sigwait below receives the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SearchSimulator simulator(options);
    try {
        simulator.start();
    } catch (const std::exception& error) {
        std::cerr << "tavrinel-sim: " << error.what() << '\n';
        return 1;
    }
    std::cout << "base URL:     " << simulator.baseUrl() << '\n'
              << "URL template: " << simulator.searchUrlTemplate() << '\n'
              << "site root:    " << simulator.siteRoot() << '\n';
    if (options.limitPages > 0) {
        const auto window = std::chrono::duration_cast<std::chrono::seconds>(options.limitWindow);
        const auto penalty = std::chrono::duration_cast<std::chrono::seconds>(options.penalty);
        std::cout << "limit:        " << options.limitPages << " result pages per "
                  << window.count() << " s per client address, then " << penalty.count()
                  << " s of verification\n";
    }
    for (const std::string& address : options.refusedAddresses) {
        std::cout << "refused:      " << address << '\n';
    }
    std::cout << "Stop with Ctrl+C." << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
    return 0;
}
