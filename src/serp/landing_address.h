#pragma once

#include <string>
#include <string_view>

namespace tavrinel::serp {

// Whether a result's mu attribute can stand for its landing address without asking the
// redirect link: an absolute http or https URL without blanks or control characters whose
// host is a plain name or IPv4/IPv6 address, and not one of the engine's placeholders. The
// engine's own pages are real landing pages (mbd.baidu.com/newspage/..., www.baidu.com,
// m.baidu.com, haokan, aiqicha, image, baike .baidu.com and the like); only
// http://nourl.ubs.baidu.com/50352 and the hosts under lightapp.baidu.com stand in for an
// address, and a mu that is the engine's redirect link itself (baidu.com/link?url=...) names
// no landing page. For those the redirect link is asked.
bool IsUsableLandingAddress(std::string_view url);

// The address a page sends its visitor on to, for a redirect link that answers 200 with a
// page instead of a Location: the string in the first window.location.replace("...") (or
// location.replace('...')) of its scripts, JavaScript escapes undone, or else the URL of its
// first <meta http-equiv="refresh" content="0;URL='...'">. Only absolute http and https
// addresses count (a result page's own refresh to a relative address does not); empty when
// there is none.
std::string LandingAddressInPage(std::string_view utf8Html);

}  // namespace tavrinel::serp
