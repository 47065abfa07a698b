/*
 * Counts identity reports by state and writes the counts as the progress line's text. soonestBack
 * is set only by a cooling report.
 */
#include "frontend/identity_tally.h"

#include <algorithm>

namespace tavrinel::frontend {

IdentityTally TallyIdentities(const std::vector<run::IdentityReport>& reports) {
    IdentityTally tally;
    for (const run::IdentityReport& report : reports) {
        switch (report.state) {
            case run::IdentityState::kReady:
                ++tally.ready;
                break;
            case run::IdentityState::kCooling: {
                ++tally.cooling;
                // Rounds up, so 0.2 s left shows as 1 second rather than 0.
                const auto back = std::chrono::ceil<std::chrono::seconds>(report.left);
                // value_or(back) lets the first cooling report set the minimum to its own time.
                tally.soonestBack = std::min(tally.soonestBack.value_or(back), back);
                break;
            }
            case run::IdentityState::kDead:
                ++tally.dead;
                break;
        }
    }
    return tally;
}

std::string IdentityTallyText(const IdentityTally& tally) {
    std::string text =
        "身份 就绪 " + std::to_string(tally.ready) + " 冷却 " + std::to_string(tally.cooling);
    if (tally.soonestBack) {
        // The seconds appear only when at least one identity is cooling.
        text += "（" + std::to_string(tally.soonestBack->count()) + " 秒）";
    }
    return text + " 失效 " + std::to_string(tally.dead);
}

}  // namespace tavrinel::frontend
