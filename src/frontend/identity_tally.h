#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "run/identity_pool.h"

namespace tavrinel::frontend {

// The identities of a harvest as a front end shows them: how many are ready, cooling and dead,
// and when the first cooling one is back.
struct IdentityTally {
    int ready = 0;
    int cooling = 0;
    int dead = 0;
    std::optional<std::chrono::seconds> soonestBack;  // with one cooling at least
};

IdentityTally TallyIdentities(const std::vector<run::IdentityReport>& reports);

// "身份 就绪 N 冷却 N（S 秒） 失效 N", as the progress line shows it (UTF-8).
std::string IdentityTallyText(const IdentityTally& tally);

}  // namespace tavrinel::frontend
