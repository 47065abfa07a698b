#pragma once

// Private to net: the process-wide cookie store the page fetch uses (a curl share handle).

#include <curl/curl.h>

namespace tavrinel::net {

// Made on the first call; null when curl could not make it.
CURLSH* SharedCookieStore();

}  // namespace tavrinel::net
