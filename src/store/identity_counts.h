#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/identity_pool.h"

namespace tavrinel::store {

// What one identity (a proxy, a local source address, or the direct way out) did in a run so
// far: totals, not increments, so recording them again after every page is harmless.
struct IdentityCount {
    // A display name without credentials ("direct", "source:127.0.0.2",
    // "http://***:***@proxy:8080"); the store masks what still looks like some anyway.
    std::string identity;
    std::int64_t requests = 0;
    std::int64_t verifications = 0;
    std::int64_t failures = 0;
    std::string state;  // "ready", "cooling" or "dead"
};

// The counts of a pool's report, as a run records them.
std::vector<IdentityCount> IdentityCountsOf(const std::vector<run::IdentityReport>& reports);

// name with the user and password of an address ("scheme://user:pass@host") written as
// "***:***" (a user alone as "***"), as the network layer shows a proxy; a name with no "@"
// after its scheme as it is. Masked names stay as they are, so masking twice changes nothing.
std::string WithoutCredentials(std::string_view name);

}  // namespace tavrinel::store
