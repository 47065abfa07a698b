#pragma once

#include <string>
#include <string_view>

namespace tavrinel::serp {

// Whether url is fetched from the site root's own scheme, host and port. A next-page link is
// appended to the root as it stands, so a link starting with "@" or ":" would turn the root's
// host into user information or a port of a host the page names: such a URL does not keep the
// origin. False also when either does not parse as a URL.
// KeepsSiteOrigin("http://www.baidu.com", "http://www.baidu.com/s?pn=10") is true;
// KeepsSiteOrigin("http://www.baidu.com", "http://www.baidu.com@evil.cn/s") is false.
bool KeepsSiteOrigin(std::string_view siteRoot, std::string_view url);

// url with its scheme and authority replaced by the site root's, so that a page URL kept from
// an earlier run is asked from where the engine is now (the demo's simulator takes a new port
// each time). Path, query and fragment stay; url as it stands when it already keeps the
// origin or when either has no "scheme://".
// OnSiteOrigin("http://127.0.0.1:4000", "http://127.0.0.1:3000/s?pn=10") is
// "http://127.0.0.1:4000/s?pn=10".
std::string OnSiteOrigin(std::string_view siteRoot, std::string_view url);

}  // namespace tavrinel::serp
