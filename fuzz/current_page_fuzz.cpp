// Today's result-page reading on arbitrary bytes: it must neither crash nor leak, whatever the
// page, and what it returns must keep its own bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "collect/current_page_reader.h"
#include "collect/landing_address.h"
#include "collect/url_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavrinel::collect::CurrentPage page = tavrinel::collect::ReadCurrentPage(bytes);
    if (page.results.size() > tavrinel::collect::kMaxResultsPerPage ||
        page.results.size() + page.resultsBeyondLimit + page.resultsWithoutAddress >
            page.organicContainers) {
        std::abort();
    }
    for (const auto& result : page.results) {
        if (result.redirectLink.empty() && result.landingUrl.empty()) {
            std::abort();
        }
        if (!result.landingUrl.empty() &&
            !tavrinel::collect::IsUsableLandingAddress(result.landingUrl)) {
            std::abort();
        }
    }
    static_cast<void>(tavrinel::collect::InSystemText(page));
    static_cast<void>(tavrinel::collect::LandingAddressInPage(bytes));
    static_cast<void>(tavrinel::collect::HostWithPort(bytes.substr(0, 4096)));
    return 0;
}
