#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::net {

class CookieJar;
class Identity;

// How an identity's requests leave this machine.
struct Route {
    std::string proxy;   // a proxy URL as ProxyUrlProblem accepts it; "" goes without one
    std::string source;  // one of this machine's own addresses to send from; "" for any

    bool operator==(const Route&) const = default;
};

// One line of a proxies list: "direct", "source:ADDRESS" (an IPv4 or IPv6 address of this
// machine) or a proxy URL (http://, https://, socks5h://, with an optional user and password).
// Nothing when the line cannot be used, with why in problem (never quoting a password).
std::optional<Route> ParseRoute(std::string_view line, std::string& problem);

// What an identity is called wherever it is shown or kept: "direct", "source:ADDRESS", or the
// proxy URL with its user and password written "***".
std::string RouteName(const Route& route);

// A few current desktop browsers of the Chromium family, whose handshake the browser-like
// requests make; never a mobile one.
const std::vector<std::string>& DesktopUserAgents();

// One face a harvest shows the engine: a route, a cookie jar and a User-Agent of its own.
// Requests of different identities share no cookie and no connection. Safe on several threads.
class Identity {
  public:
    Identity(Route route, std::string userAgent);
    ~Identity();
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;

    const Route& route() const { return route_; }
    const std::string& name() const { return name_; }
    const std::string& userAgent() const { return userAgent_; }

    // Whether the jar holds a cookie for host (a name without port).
    bool holdsCookieFor(std::string_view host) const;
    // As net::AddCookieHeader and net::LoadCookieFile, into this identity's jar.
    void addCookieHeader(std::string_view cookieHeader, const std::vector<std::string>& hosts);
    void loadCookieFile(const std::filesystem::path& file);
    // As net::SaveCookieFile, from this identity's jar.
    void saveCookieFile(const std::filesystem::path& file) const;
    std::vector<std::string> cookieLines() const;

  private:
    friend void* CookieJarOf(const Identity& identity);

    Route route_;
    std::string name_;
    std::string userAgent_;
    std::unique_ptr<CookieJar> jar_;
};

}  // namespace tavrinel::net
