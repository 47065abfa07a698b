#include "serp/site_origin.h"

#include "net/fetch_url.h"

namespace tavrinel::serp {

bool KeepsSiteOrigin(std::string_view siteRoot, std::string_view url) {
    const auto rootOrigin = net::UrlOrigin(siteRoot);
    return rootOrigin.has_value() && rootOrigin == net::UrlOrigin(url);
}

namespace {

// Where the part after the authority starts ("/", "?" or "#", or the end); npos without "://".
std::size_t AfterAuthority(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return std::string_view::npos;
    }
    const std::size_t end = url.find_first_of("/?#", scheme + 3);
    return end == std::string_view::npos ? url.size() : end;
}

}  // namespace

std::string OnSiteOrigin(std::string_view siteRoot, std::string_view url) {
    const std::size_t rootEnd = AfterAuthority(siteRoot);
    const std::size_t urlEnd = AfterAuthority(url);
    if (rootEnd == std::string_view::npos || urlEnd == std::string_view::npos ||
        KeepsSiteOrigin(siteRoot, url)) {
        return std::string(url);
    }
    return std::string(siteRoot.substr(0, rootEnd)) + std::string(url.substr(urlEnd));
}

}  // namespace tavrinel::serp
