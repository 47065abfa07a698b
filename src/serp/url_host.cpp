#include "serp/url_host.h"

namespace tavrinel::serp {

text::Text HostWithPort(std::string_view url) {
    const std::size_t slashes = url.find("//");  // "/" never is a second byte of a character
    if (slashes == std::string_view::npos) {
        return {};
    }
    text::Text host;
    std::size_t at = slashes + 2;
    for (; at < url.size(); ++at) {
        const char c = url[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            host.push_back(c);
            if (at + 1 < url.size()) {
                host.push_back(url[++at]);
            }
            continue;
        }
        if (c == '/' || c == '?' || c == '#') {
            break;
        }
        if (c == '@') {  // everything so far was user information
            host.clear();
            continue;
        }
        host.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (!host.empty() && host.back() == ':') {  // an empty port is no port
        host.pop_back();
    }
    return host;
}

}  // namespace tavrinel::serp
