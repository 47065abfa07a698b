/*
 * Compares the origin of a URL with the search site root's origin, both parsed by net::UrlOrigin.
 */
#include "collect/site_origin.h"

#include "net/fetch_url.h"

namespace tavrinel::collect {

bool KeepsSiteOrigin(std::string_view siteRoot, std::string_view url) {
    const auto rootOrigin = net::UrlOrigin(siteRoot);
    // has_value is tested first so that two unparsable URLs, both nullopt, do not compare equal.
    return rootOrigin.has_value() && rootOrigin == net::UrlOrigin(url);
}

}  // namespace tavrinel::collect
