/*
 * Masks the user part of a URL. It keeps everything up to the authority's start and everything
 * from the last '@' on, and puts "***" or "***:***" between them.
 */
#include "text/without_credentials.h"

namespace tavrinel::text {

std::string WithoutCredentials(std::string_view url) {
    const auto scheme = url.find("://");
    const bool hasScheme = scheme != std::string_view::npos && url.find_first_of("/?#@") > scheme;
    const std::size_t start = hasScheme ? scheme + 3 : 0;
    const auto at = url.rfind('@');
    if (at == std::string_view::npos || at < start) {
        return std::string(url);
    }
    const bool password = url.substr(start, at - start).find(':') != std::string_view::npos;
    return std::string(url.substr(0, start)) + (password ? "***:***" : "***") +
           std::string(url.substr(at));
}

}  // namespace tavrinel::text
