#pragma once

#include <string>
#include <string_view>

namespace tavrinel::collect {

// Whether a result's mu attribute can stand for its landing address without asking the
// redirect link: an absolute http or https URL without blanks or control characters whose
// host is a plain name or IPv4/IPv6 address, and not the engine standing in for one. Of the
// engine's own hosts only its content sites count (baike, zhidao, baijiahao, tieba, wenku,
// jingyan .baidu.com); the rest, such as http://nourl.ubs.baidu.com/50352,
// http://3108.lightapp.baidu.com/x or the search itself, are placeholders or unknown, and
// the redirect link is the safer source.
bool IsUsableLandingAddress(std::string_view url);

// The address a page sends its visitor on to, for a redirect link that answers 200 with a
// page instead of a Location: the string in the first window.location.replace("...") (or
// location.replace('...')) of its scripts, JavaScript escapes undone, or else the URL of its
// first <meta http-equiv="refresh" content="0;URL='...'">. Only absolute http and https
// addresses count (a result page's own refresh to a relative address does not); empty when
// there is none.
std::string LandingAddressInPage(std::string_view utf8Html);

}  // namespace tavrinel::collect
