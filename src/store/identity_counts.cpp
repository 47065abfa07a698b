#include "store/identity_counts.h"

namespace tavrinel::store {

// The same rule as the network layer's, which the store may not include: everything between
// the scheme (or the start) and the last "@" is masked, so a password holding an unencoded "@"
// is masked whole too.
std::string WithoutCredentials(std::string_view name) {
    const auto scheme = name.find("://");
    const bool hasScheme = scheme != std::string_view::npos && name.find_first_of("/?#@") > scheme;
    const std::size_t start = hasScheme ? scheme + 3 : 0;
    const auto at = name.rfind('@');
    if (at == std::string_view::npos || at < start) {
        return std::string(name);
    }
    const bool password = name.substr(start, at - start).find(':') != std::string_view::npos;
    return std::string(name.substr(0, start)) + (password ? "***:***" : "***") +
           std::string(name.substr(at));
}

}  // namespace tavrinel::store
