#include "net/identity.h"

#include <arpa/inet.h>

#include <array>

#include "net/cookie_jar.h"
#include "net/network_settings.h"

namespace tavrinel::net {

std::optional<Route> ParseRoute(std::string_view line, std::string& problem) {
    if (line == "direct") {
        return Route{};
    }
    if (line.starts_with("source:")) {
        const std::string address(line.substr(7));
        std::array<unsigned char, 16> bytes{};
        if (inet_pton(AF_INET, address.c_str(), bytes.data()) != 1 &&
            inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) {
            problem = "\"" + address + "\" is no IPv4 or IPv6 address";
            return std::nullopt;
        }
        return Route{{}, address};
    }
    if (line.find("://") == std::string_view::npos) {
        problem =
            "expected a proxy URL (http://, https:// or socks5h://), direct or "
            "source:ADDRESS";
        return std::nullopt;
    }
    if (const auto urlProblem = ProxyUrlProblem(line)) {
        problem = "the proxy \"" + WithoutCredentials(line) + "\" cannot be used: " + *urlProblem;
        return std::nullopt;
    }
    return Route{std::string(line), {}};
}

std::string RouteName(const Route& route) {
    if (!route.proxy.empty()) {
        return WithoutCredentials(route.proxy);
    }
    return route.source.empty() ? "direct" : "source:" + route.source;
}

const std::vector<std::string>& DesktopUserAgents() {
    // The browser-like handshake is a Chromium one: a Firefox or a mobile name over it would
    // give the request away.
    static const std::vector<std::string> agents = {
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/131.0.0.0 Safari/537.36",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/131.0.0.0 Safari/537.36",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/131.0.0.0 Safari/537.36",
    };
    return agents;
}

Identity::Identity(Route route, std::string userAgent)
    : route_(std::move(route)),
      name_(RouteName(route_)),
      userAgent_(std::move(userAgent)),
      jar_(std::make_unique<CookieJar>()) {}

Identity::~Identity() = default;

bool Identity::holdsCookieFor(std::string_view host) const {
    return HoldsCookieFor(jar_->handle(), host);
}

void Identity::addCookieHeader(std::string_view cookieHeader,
                               const std::vector<std::string>& hosts) {
    AddCookieLines(jar_->handle(), CookieHeaderLines(cookieHeader, hosts), "--cookie");
}

void Identity::loadCookieFile(const std::filesystem::path& file) {
    AddCookieLines(jar_->handle(), ReadCookieFileLines(file), file.string());
}

void Identity::saveCookieFile(const std::filesystem::path& file) const {
    WriteCookieFile(file, cookieLines());
}

std::vector<std::string> Identity::cookieLines() const { return CookieLines(jar_->handle()); }

}  // namespace tavrinel::net
