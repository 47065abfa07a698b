#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "net/identity.h"
#include "run/configuration.h"
#include "settings/settings_in_force.h"

namespace tavrinel::settings {

// Identities a harvest takes at most.
constexpr std::size_t kMaxIdentities = 4096;

// The routes the settings in force name: a proxy given as an option, else the settings file's
// proxies, else its proxy, else one direct way out. Throws SettingsError naming the one that
// cannot be used and where it came from.
std::vector<net::Route> RoutesInForce(const SettingsInForce& inForce);

// The hosts given cookies go to: that of the search and that of the pages.
std::vector<std::string> CookieHosts(const run::CollectionSettings& settings);

// One identity a route, each with its own cookie jar (seeded with the cookie file in force and
// the given cookie headers) and a desktop browser's User-Agent of its own, in turn. Throws
// net::NetworkSettingsError for a cookie file that cannot be read.
std::vector<std::shared_ptr<net::Identity>> MakeIdentities(
    const std::vector<net::Route>& routes, const SettingsInForce& inForce,
    const std::vector<std::string>& cookieHeaders);

}  // namespace tavrinel::settings
