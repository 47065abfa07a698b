#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::net {

// Settings every request of the process follows: the proxy, and the cookies of the shared
// cookie store that the page fetch uses. Set them before the first request; they are read by
// requests on any thread.

// The proxy for every page fetch and every request-client request that names none of its own:
// "http://host:port", "https://…", "socks5h://user:password@host:port". Empty: no proxy, not
// even one named in the environment.
void SetProcessProxy(std::string proxyUrl);
std::string ProcessProxy();

// A URL with its user information replaced by "***", for messages and logs:
// "socks5h://u:p@h:1080" -> "socks5h://***@h:1080"; a URL without any is returned as it is.
std::string WithoutCredentials(std::string_view url);

// Cookies that cannot be read or written; what() names the file (never a cookie's value).
class CookieFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds "k=v; k2=v2" to the shared cookie store as session cookies of each host (no port, no
// leading dot). Items without "=" are skipped.
void AddCookieHeader(std::string_view cookieHeader, const std::vector<std::string>& hosts);

// Adds every cookie of a file in the cookies.txt format browsers and curl write (comments,
// "#HttpOnly_" lines, blank lines as curl reads them). Throws CookieFileError when the file
// cannot be read.
void LoadCookieFile(const std::filesystem::path& file);

// Writes every cookie of the shared store to file in the cookies.txt format, replacing it
// atomically; throws CookieFileError when it cannot be written.
void SaveCookieFile(const std::filesystem::path& file);

// The cookies of the shared store as cookies.txt lines.
std::vector<std::string> SharedCookieLines();

}  // namespace tavrinel::net
