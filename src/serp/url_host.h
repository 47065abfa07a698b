#pragma once

#include <string_view>

#include "text/text_types.h"

namespace tavrinel::serp {

// The host of a URL in the system's text, with its port and without user information, ASCII
// letters lower-cased: "http://User@WWW.Example.com:8080" gives "www.example.com:8080",
// "https://a.cn/x" gives "a.cn". The authority is what follows the first "//" up to the next
// "/", "?" or "#" (or the end). A byte of 0x80 or above begins a two-byte character and is
// kept as it is. Empty for a text without "//".
text::Text HostWithPort(std::string_view url);

}  // namespace tavrinel::serp
