#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/configuration.h"
#include "sim/page_layout.h"
#include "sim/search_simulator.h"

namespace tavrinel::test_support {

// Requests a simulator received for result pages ("/s"), as opposed to redirect links.
inline std::size_t PageRequestsOf(const sim::SearchSimulator& simulator) {
    std::size_t count = 0;
    for (const auto& request : simulator.requests()) {
        count += sim::TargetPath(request.target) == "/s" ? 1 : 0;
    }
    return count;
}

// Tests against one simulated search engine on loopback serving pages in layout, shared by the
// tests of a suite.
template <sim::PageLayout layout>
class SimulatorTestIn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        simulator_ =
            std::make_unique<sim::SearchSimulator>(sim::SimulatorOptions{.layout = layout});
        simulator_->start();
    }
    static void TearDownTestSuite() { simulator_.reset(); }
    void SetUp() override { simulator_->clearRequests(); }

    static sim::SearchSimulator& simulator() { return *simulator_; }
    // The settings that point a run at the simulator; today's layout is read in today's profile.
    static run::CollectionSettings settings() {
        run::CollectionSettings settings = run::SettingsFromUtf8(
            simulator_->searchUrlTemplate(), simulator_->siteRoot(), serp::Profile::kClassic);
        if (layout == sim::PageLayout::kCurrent) {
            settings.profile = serp::Profile::kCurrent;
        }
        return settings;
    }
    // The same as command-line options.
    static std::vector<std::string> engineOptions() {
        return {"--template", simulator_->searchUrlTemplate(), "--site-root",
                simulator_->siteRoot()};
    }
    static std::size_t pageRequests() { return PageRequestsOf(*simulator_); }

  private:
    static inline std::unique_ptr<sim::SearchSimulator> simulator_;
};

// The legacy layout, which the classic profile reads.
using SimulatorTest = SimulatorTestIn<sim::PageLayout::kClassic>;
// Today's layout, read in today's profile.
using CurrentSimulatorTest = SimulatorTestIn<sim::PageLayout::kCurrent>;

}  // namespace tavrinel::test_support
