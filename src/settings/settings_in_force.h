#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run/configuration.h"
#include "run/delay_range.h"
#include "settings/settings_file.h"

namespace tavrinel::settings {

// The settings given on the command line, as typed (UTF-8); empty (or 0) means not given.
struct GivenSettings {
    std::string searchUrlTemplate;
    std::string searchSiteRoot;
    std::string profile;
    std::string userAgent;
    std::string delay;
    std::string cooldown;
    std::string retries;
    std::string proxy;
    std::string cookieFile;
    std::string database;
    std::string databaseSync;
    bool noDatabase = false;  // --no-db: none, whatever the file says
    int parallel = 0;
    std::string perPage;    // --per-page: 10, 20 or 50
    std::string timeRange;  // --time-range FROM..TO
    std::string site;       // --site DOMAIN
    std::string splitTime;  // --split-time DAYS
    // Where the demo engine listens (search URL template and site root, UTF-8): it decides
    // where to search, whatever else says so.
    std::optional<std::pair<std::string, std::string>> demoEngine;
};

// The settings the environment can set (UTF-8); nullopt where its variable is unset or empty.
struct EnvironmentSettings {
    std::optional<std::string> searchUrlTemplate;  // TAVRINEL_SEARCH_URL_TEMPLATE
    std::optional<std::string> searchSiteRoot;     // TAVRINEL_SEARCH_SITE_ROOT
    std::optional<std::string> profile;            // TAVRINEL_PROFILE

    // This process's environment.
    static EnvironmentSettings FromProcess();
};

// A given setting in a form it cannot take; what() names the option and the form it takes.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every setting in force, as a value: what a run, a harvest and the window take from it.
struct SettingsInForce {
    // Where and how to search: the run's own settings (their pacer is left to the front end).
    run::CollectionSettings run;
    // The spacing of requests; nullopt when nothing set one (a list then takes its default).
    std::optional<run::DelayRange> delay;
    std::optional<double> cooldownSeconds;
    std::optional<int> retries;
    std::string proxy;  // "" for none
    // The identities of the settings file's proxies key (each checked by the harvest); an
    // option's proxy or proxies file takes their place.
    std::vector<std::string> proxies;
    std::filesystem::path cookieFile;  // empty for none
    std::filesystem::path database;    // empty for none
    std::string databaseSync;          // "full", "normal", or "" for the default
    std::string language;              // the window's: "zh_CN", "en", or "" for the system's

    // Where each setting in force came from, by its name in the settings file: "option",
    // "environment", "FILE:LINE", "demo" or "default".
    std::map<std::string, std::string, std::less<>> origins;

    // The settings file read; empty when none was (--no-config, or none at the usual place).
    // The command line gives the window the usual place even then: its settings dialog makes
    // the file there.
    std::filesystem::path settingsFile;
    // What the settings were resolved from besides the file: resolving them again over the
    // file as changed (by the window's settings dialog) keeps the options and the environment.
    GivenSettings given;
    EnvironmentSettings environment;
};

// The one place that decides which value of each setting is in force: an option, else the
// environment, else the settings file (file may be null), else the built-in default; the demo
// engine's addresses over all of them. Throws SettingsError for an option it cannot read.
SettingsInForce ResolveSettings(const GivenSettings& given, const EnvironmentSettings& environment,
                                const FileSettings* file);

// settings.run as the window's runs take it: requests spaced by the delay in force (not at
// all without one, or for a delay of 0).
run::CollectionSettings PacedRunSettings(const SettingsInForce& settings);

}  // namespace tavrinel::settings
