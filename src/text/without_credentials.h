#pragma once

#include <string>
#include <string_view>

namespace tavrinel::text {

// A URL with its user and password written "***", for every text made from a URL: messages,
// the results database, the run's status. "socks5h://u:p@h:1080" -> "socks5h://***:***@h:1080",
// "http://u@h" -> "http://***@h". Works on any text, also one no parser accepts: everything
// from the scheme's "//" (or the start) up to the last "@" goes, so that a "/", "?", "#" or "@"
// in a password cannot make the rest of it look like host or path. A URL without "@" is
// returned as it is; a masked one stays as it is.
std::string WithoutCredentials(std::string_view url);

}  // namespace tavrinel::text
