// Today's result-page reading on arbitrary bytes: it must neither crash nor leak, whatever the
// page, and what it returns must keep its own bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "serp/current_page_reader.h"
#include "serp/landing_address.h"
#include "serp/url_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavrinel::serp::CurrentPage page = tavrinel::serp::ReadCurrentPage(bytes);
    if (page.results.size() > tavrinel::serp::kMaxResultsPerPage ||
        page.results.size() + page.resultsBeyondLimit + page.resultsWithoutAddress >
            page.organicContainers) {
        std::abort();
    }
    for (const auto& result : page.results) {
        if (result.redirectLink.empty() && result.landingUrl.empty()) {
            std::abort();
        }
        if (!result.landingUrl.empty() &&
            !tavrinel::serp::IsUsableLandingAddress(result.landingUrl)) {
            std::abort();
        }
    }
    static_cast<void>(tavrinel::serp::InSystemText(page));
    static_cast<void>(tavrinel::serp::LandingAddressInPage(bytes));
    static_cast<void>(tavrinel::serp::HostWithPort(bytes.substr(0, 4096)));
    return 0;
}
