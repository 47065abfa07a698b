// The landing address and domain taken from a link response's header text, and the title and
// redirect link taken from a result entry. Parts: response headers, entry.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "run/link_resolver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrinel::run::LinkResolver;
    const tavrinel::fuzz::FuzzInput input(data, size);
    const std::string_view headers = input.part(0);
    const std::string_view entry = input.part(1);

    const tavrinel::text::Text landingUrl = LinkResolver::extractLandingUrl(headers);
    tavrinel::fuzz::Require(landingUrl.size() <= headers.size(), "landing address length");
    const tavrinel::text::Text domain = LinkResolver::extractDomain(landingUrl);
    tavrinel::fuzz::Require(domain.size() <= landingUrl.size(), "domain length");
    (void)LinkResolver::extractDomain(headers);
    (void)LinkResolver::extractTitle(entry);
    (void)LinkResolver::extractRedirectLink(entry);
    return 0;
}
