#include "serp/verification_check.h"

#include "serp/url_host.h"

namespace tavrinel::serp {
namespace {

// The path of an absolute URL: from the first "/" after "//", without query or fragment.
std::string_view PathOf(std::string_view url) {
    const std::size_t scheme = url.find("//");
    if (scheme == std::string_view::npos) {
        return {};
    }
    const std::size_t slash = url.find('/', scheme + 2);
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view path = url.substr(slash);
    return path.substr(0, path.find_first_of("?#"));
}

}  // namespace

bool IsVerificationUrl(std::string_view url) {
    const text::Text host = HostWithPort(url);
    const std::string_view hostName = std::string_view(host).substr(0, host.find(':'));
    return hostName == "wappass.baidu.com" || PathOf(url).starts_with("/static/captcha/");
}

bool IsVerificationPage(std::string_view finalUrl, const CurrentPage& page) {
    return IsVerificationUrl(finalUrl) || page.looksLikeVerification;
}

}  // namespace tavrinel::serp
