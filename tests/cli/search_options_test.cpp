// Results per page, the engine's filters and the split past its cap, from the command line
// to the requests the simulated engine received and the rows that came back.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli_test_support.h"
#include "sim/current_result_page.h"
#include "sim/search_simulator.h"

namespace tavrinel::cli {
namespace {

using test_support::Lines;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome Collect(const sim::SearchSimulator& simulator, const std::string& profile,
                std::vector<std::string> args) {
    args.insert(args.begin(), "collect");
    args.insert(args.end(), {"--quiet", "--profile", profile, "--template",
                             simulator.searchUrlTemplate(), "--site-root", simulator.siteRoot()});
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> PageTargets(const sim::SearchSimulator& simulator) {
    std::vector<std::string> targets;
    for (const sim::RecordedRequest& request : simulator.requests()) {
        if (sim::TargetPath(request.target) == "/s") {
            targets.push_back(request.target);
        }
    }
    return targets;
}

// The title cell of a TSV row, and the catalog index its " No.N" ends with.
std::string TitleOf(const std::string& line) {
    const std::size_t first = line.find('\t');
    return line.substr(first + 1, line.find('\t', first + 1) - first - 1);
}
int IndexOf(const std::string& line) {
    const std::string title = TitleOf(line);
    return std::stoi(title.substr(title.rfind("No.") + 3)) - 1;
}

// What makes two rows the same result: today's titles are whole; the legacy reading cuts a
// title at its first quote, so there the landing address tells them apart.
std::string RowKey(const std::string& line, const std::string& profile) {
    return profile == "current" ? TitleOf(line)
                                : line.substr(line.find('\t', line.find('\t') + 1) + 1);
}

std::set<std::string> DistinctRows(const std::string& out, const std::string& profile) {
    std::set<std::string> keys;
    for (const std::string& line : Lines(out)) {
        keys.insert(RowKey(line, profile));
    }
    return keys;
}

struct ProfileCase {
    std::string profile;
    sim::PageLayout layout;
};

class SearchOptionsTest : public ::testing::TestWithParam<ProfileCase> {};

INSTANTIATE_TEST_SUITE_P(Profiles, SearchOptionsTest,
                         ::testing::Values(ProfileCase{"current", sim::PageLayout::kCurrent},
                                           ProfileCase{"classic", sim::PageLayout::kClassic}),
                         [](const auto& param) { return param.param.profile; });

TEST_P(SearchOptionsTest, FiftyAPageReadsWholePagesOfTheSameRows) {
    sim::SearchSimulator simulator({.resultCount = 120, .layout = GetParam().layout});
    simulator.start();
    const Outcome tens = Collect(simulator, GetParam().profile, {"kw", "--pages", "10"});
    const std::vector<std::string> tenTargets = PageTargets(simulator);
    simulator.clearRequests();
    const Outcome fifties =
        Collect(simulator, GetParam().profile, {"kw", "--pages", "2", "--per-page", "50"});
    const std::vector<std::string> fiftyTargets = PageTargets(simulator);

    EXPECT_EQ(fifties.status, tens.status) << fifties.err;
    // Two pages of 50: every result of the first 100, today's reading keeping one row of
    // those that land at the same address.
    std::set<std::string> results;
    for (int index = 0; index < 100; ++index) {
        const sim::ExpectedEntry entry = simulator.catalog().entry("kw", index);
        const std::string mu =
            GetParam().profile == "current" ? sim::CurrentLayoutMu(entry) : std::string();
        results.insert(mu.empty() ? entry.redirectLink : mu);
    }
    EXPECT_EQ(Lines(fifties.out).size(), results.size());
    EXPECT_EQ(fifties.out, tens.out);
    ASSERT_GE(fiftyTargets.size(), 2u);
    EXPECT_EQ(fiftyTargets[0], "/s?wd=kw&ie=utf-8&rn=50");
    EXPECT_NE(fiftyTargets[1].find("&pn=50&"), std::string::npos) << fiftyTargets[1];
    EXPECT_NE(fiftyTargets[1].find("&rn=50"), std::string::npos) << fiftyTargets[1];
    // No option: today's address, untouched.
    EXPECT_EQ(tenTargets.at(0), "/s?wd=kw&ie=utf-8");
    // The legacy reading asks one page more, after the last, for its page counter.
    const std::size_t counterPage = GetParam().profile == "classic" ? 1 : 0;
    EXPECT_EQ(tenTargets.size() - counterPage, (fiftyTargets.size() - counterPage) * 5);
}

TEST_P(SearchOptionsTest, TheFiltersAreAskedAsTypedAndKeepToTheirWindowAndSite) {
    sim::SearchSimulator simulator({.layout = GetParam().layout});
    simulator.start();
    const Outcome filtered = Collect(simulator, GetParam().profile,
                                     {"kw", "--pages", "2", "--per-page", "20", "--time-range",
                                      "2025-03-01..2025-08-31", "--site", "example.org"});
    const std::vector<std::string> targets = PageTargets(simulator);
    ASSERT_FALSE(targets.empty()) << filtered.err;
    // 2025-03-01 00:00:00 and 2025-08-31 23:59:59 in UTC+8.
    EXPECT_EQ(targets[0],
              "/s?wd=kw%20site%3Aexample.org&ie=utf-8&rn=20"
              "&gpc=stf%3D1740758400%2C1756655999%7Cstftype%3D1&si=example.org&ct=2097152");
    const std::vector<std::string> rows = Lines(filtered.out);
    ASSERT_FALSE(rows.empty()) << filtered.err;
    const sim::ResultCatalog catalog = simulator.catalog();
    for (const std::string& row : rows) {
        const int index = IndexOf(row);
        EXPECT_TRUE(catalog.entry("kw", index).domain.ends_with(".example.org")) << row;
        const std::int64_t published = catalog.publishedAt("kw", index);
        EXPECT_GE(published, 1740758400) << row;
        EXPECT_LE(published, 1756655999) << row;
    }
}

TEST_P(SearchOptionsTest, SplitTimeGoesPastTheCapWithoutARowTwice) {
    sim::SearchSimulator simulator(
        {.resultCount = 95, .layout = GetParam().layout, .resultCap = 30});
    simulator.start();
    const std::vector<std::string> common{"kw", "--pages", "20", "--time-range",
                                          "2025-01-01..2025-12-31"};
    const Outcome capped = Collect(simulator, GetParam().profile, common);
    std::vector<std::string> splitArgs = common;
    splitArgs.insert(splitArgs.end(), {"--split-time", "60"});
    const Outcome split = Collect(simulator, GetParam().profile, splitArgs);

    const std::string& profile = GetParam().profile;
    EXPECT_LE(DistinctRows(capped.out, profile).size(), 30u);
    const std::vector<std::string> rows = Lines(split.out);
    EXPECT_GT(rows.size(), 30u) << split.err;
    EXPECT_EQ(DistinctRows(split.out, profile).size(), rows.size()) << "a row came twice";
    // Every result the keyword has, each once: today's reading tells results apart by their
    // landing address where the page gives it (else the redirect link), the legacy one by
    // where each lands.
    const sim::ResultCatalog catalog = simulator.catalog();
    std::set<std::string> keys;
    for (int index = 0; index < 95; ++index) {
        const sim::ExpectedEntry entry = catalog.entry("kw", index);
        const std::string landing =
            profile == "current" ? sim::CurrentLayoutMu(entry) : entry.landingUrl;
        keys.insert(landing.empty() ? entry.redirectLink : landing);
    }
    EXPECT_EQ(rows.size(), keys.size());
    if (profile == "current") {
        EXPECT_EQ(split.status, 0) << split.err;
    }
}

struct BadInput {
    std::vector<std::string> args;
    std::string named;
};

TEST(SearchOptionInput, BadValuesAreUsageErrorsBeforeAnyRequest) {
    sim::SearchSimulator simulator;
    simulator.start();
    const std::vector<BadInput> cases{
        {{"--per-page", "30"}, "--per-page"},
        {{"--per-page", "ten"}, "--per-page"},
        {{"--time-range", "2026-13-01..x"}, "--time-range"},
        {{"--time-range", "2025-03-02..2025-03-01"}, "--time-range"},
        {{"--time-range", "2025-03-01"}, "--time-range"},
        {{"--site", "a b.com"}, "--site"},
        {{"--site", " "}, "--site"},
        {{"--site", "https://example.org"}, "--site"},
        {{"--split-time", "0"}, "--split-time"},
        {{"--split-time=-3"}, "--split-time"},
        {{"--split-time", "1.5"}, "--split-time"},
    };
    for (const BadInput& bad : cases) {
        std::vector<std::string> args{"kw", "--pages", "1"};
        args.insert(args.end(), bad.args.begin(), bad.args.end());
        for (const std::string profile : {"current", "classic"}) {
            const Outcome outcome = Collect(simulator, profile, args);
            EXPECT_EQ(outcome.status, 2) << bad.args[0] << ' ' << outcome.err;
            EXPECT_TRUE(outcome.err.starts_with("tavrinel: ")) << outcome.err;
            EXPECT_NE(outcome.err.find(bad.named), std::string::npos) << outcome.err;
            EXPECT_EQ(outcome.out, "");
        }
    }
    EXPECT_EQ(simulator.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrinel::cli
