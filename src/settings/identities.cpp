#include "settings/identities.h"

#include <algorithm>
#include <optional>

#include "net/network_settings.h"
#include "serp/url_host.h"

namespace tavrinel::settings {

std::vector<net::Route> RoutesInForce(const SettingsInForce& inForce) {
    const auto origin = inForce.origins.find("proxy");
    const bool proxyOption = origin != inForce.origins.end() && origin->second == "option";
    std::vector<net::Route> routes;
    if (proxyOption || (inForce.proxies.empty() && !inForce.proxy.empty())) {
        // A proxy given alone, checked as it always was.
        if (const auto problem = net::ProxyUrlProblem(inForce.proxy)) {
            throw SettingsError("the proxy \"" + net::WithoutCredentials(inForce.proxy) +
                                "\" cannot be used: " + *problem);
        }
        routes.push_back(net::Route{inForce.proxy, {}});
    } else if (!inForce.proxies.empty()) {
        const auto where = inForce.origins.find("proxies");
        for (const std::string& item : inForce.proxies) {
            std::string problem;
            const std::optional<net::Route> route = net::ParseRoute(item, problem);
            if (!route) {
                throw SettingsError(
                    (where != inForce.origins.end() ? where->second : std::string("settings")) +
                    ": proxies: " + problem);
            }
            routes.push_back(*route);
        }
        routes.resize(std::min(routes.size(), kMaxIdentities));
    } else {
        routes.emplace_back();
    }
    return routes;
}

std::vector<std::string> CookieHosts(const run::CollectionSettings& settings) {
    std::vector<std::string> hosts;
    for (const text::Text& url : {settings.searchUrlTemplate, settings.searchSiteRoot}) {
        text::Text host = serp::HostWithPort(url);
        host = host.substr(0, host.find(':'));
        if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
            hosts.push_back(host);
        }
    }
    return hosts;
}

std::vector<std::shared_ptr<net::Identity>> MakeIdentities(
    const std::vector<net::Route>& routes, const SettingsInForce& inForce,
    const std::vector<std::string>& cookieHeaders) {
    const std::vector<std::string> hosts = CookieHosts(inForce.run);
    const std::vector<std::string>& agents = net::DesktopUserAgents();
    std::vector<std::shared_ptr<net::Identity>> identities;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        auto identity = std::make_shared<net::Identity>(routes[i], agents[i % agents.size()]);
        if (!inForce.cookieFile.empty()) {
            identity->loadCookieFile(inForce.cookieFile);
        }
        for (const std::string& header : cookieHeaders) {
            identity->addCookieHeader(header, hosts);
        }
        identities.push_back(std::move(identity));
    }
    return identities;
}

}  // namespace tavrinel::settings
