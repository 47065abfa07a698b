#pragma once

#include <string_view>

namespace tavrinel::collect {

// Whether url is fetched from the site root's own scheme, host and port. A next-page link is
// appended to the root as it stands, so a link starting with "@" or ":" would turn the root's
// host into user information or a port of a host the page names: such a URL does not keep the
// origin. False also when either does not parse as a URL.
// KeepsSiteOrigin("http://www.baidu.com", "http://www.baidu.com/s?pn=10") is true;
// KeepsSiteOrigin("http://www.baidu.com", "http://www.baidu.com@evil.cn/s") is false.
bool KeepsSiteOrigin(std::string_view siteRoot, std::string_view url);

}  // namespace tavrinel::collect
