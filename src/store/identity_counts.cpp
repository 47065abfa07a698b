#include "store/identity_counts.h"

#include "text/without_credentials.h"

namespace tavrinel::store {

std::string WithoutCredentials(std::string_view name) { return text::WithoutCredentials(name); }

std::vector<IdentityCount> IdentityCountsOf(const std::vector<run::IdentityReport>& reports) {
    std::vector<IdentityCount> counts;
    for (const run::IdentityReport& report : reports) {
        counts.push_back({report.name, report.requests, report.verifications, report.failures,
                          std::string(run::IdentityStateName(report.state))});
    }
    return counts;
}

}  // namespace tavrinel::store
