#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::net {

// Settings every request of the process follows: the proxy, and the cookies of the shared
// cookie store that the page fetch uses. Set them before the first request; they are read by
// requests on any thread.

// A network setting that cannot be used; what() says which, never with a password or a
// cookie's value.
class NetworkSettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A proxy URL that cannot be used; what() names it without its user and password.
class ProxyUrlError : public NetworkSettingsError {
  public:
    using NetworkSettingsError::NetworkSettingsError;
};

// Cookies that cannot be read or written; what() names the file (never a cookie's value).
class CookieFileError : public NetworkSettingsError {
  public:
    using NetworkSettingsError::NetworkSettingsError;
};

// The proxy for every page fetch and every request-client request that names none of its own:
// "http://host:port", "https://…", "socks5h://user:password@host:port". Empty: no proxy, not
// even one named in the environment. Throws ProxyUrlError, keeping the proxy it had, for a URL
// ProxyUrlProblem finds fault with, so that no request is made through a proxy curl would
// refuse (curl's refusal would quote the whole URL, password and all).
void SetProcessProxy(std::string proxyUrl);
std::string ProcessProxy();

// What keeps url from being a proxy: a blank or control byte, a scheme other than http, https
// and socks5h, no host, a port outside 1 to 65535, anything after host and port but "/", or
// anything else curl's URL parser refuses. Nothing when it can be used, "" (no proxy) included.
std::optional<std::string> ProxyUrlProblem(std::string_view url);

// A URL with its user and password written "***", for every text made from a URL: messages,
// the results database, the run's status. "socks5h://u:p@h:1080" -> "socks5h://***:***@h:1080",
// "http://u@h" -> "http://***@h". Works on any text, also one no parser accepts: everything
// from the scheme's "//" (or the start) up to the last "@" goes, so that a "/", "?", "#" or "@"
// in a password cannot make the rest of it look like host or path. A URL without "@" is
// returned as it is.
std::string WithoutCredentials(std::string_view url);

// Adds "k=v; k2=v2" to the shared cookie store as session cookies of each host (no port, no
// leading dot). Items without "=" are skipped.
void AddCookieHeader(std::string_view cookieHeader, const std::vector<std::string>& hosts);

// Adds every cookie of a file in the cookies.txt format browsers and curl write (comments,
// "#HttpOnly_" lines, blank lines as curl reads them). Throws CookieFileError when the file
// cannot be read.
void LoadCookieFile(const std::filesystem::path& file);

// Writes every cookie of the shared store to file in the cookies.txt format, replacing it
// atomically (posix::ReplaceFile under TargetRule::kRegularFileOnly; a new file is the
// owner's only); throws CookieFileError naming the file and the reason when it cannot be
// written: a symbolic link, no regular file, a file the user may not write.
void SaveCookieFile(const std::filesystem::path& file);

// The cookies of the shared store as cookies.txt lines.
std::vector<std::string> SharedCookieLines();

}  // namespace tavrinel::net
