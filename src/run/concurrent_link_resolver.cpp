#include "run/concurrent_link_resolver.h"

#include <string>
#include <vector>

#include "net/concurrent_requests.h"
#include "run/link_resolver.h"
#include "run/result_row.h"

namespace tavrinel::run {

void ConcurrentLinkResolver::resolveAll(const text::TextList& entries) {
    std::vector<int> rows;
    std::vector<net::ConcurrentRequest> requests;
    rows.reserve(entries.size());
    requests.reserve(entries.size());
    for (const text::Text& entry : entries) {
        text::Text link = LinkResolver::extractRedirectLink(entry);
        rows.push_back(rows_.beginRow(LinkResolver::extractTitle(entry), link));
        requests.push_back({std::move(link), single_.linkRequestOptions(), {}});
    }
    net::StartGate gate;
    gate.delayBeforeNext = [this] { return turns_.tryStart(); };
    net::ConcurrentRequests::run(requests, parallel_, gate, [&](std::size_t index) {
        rows_.fillRow(rows[index], LinkResolver::rowFromAnswer(
                                       entries[index], requests[index].options.responseHeaders));
        // The body is not read; let it go at once rather than with the page.
        requests[index].result.body = {};
    });
}

}  // namespace tavrinel::run
