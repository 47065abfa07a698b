/*
 * Decides the one value in force for each setting from an option, then the environment for the
 * search template, site root and profile, then the settings file, then what run::DefaultSettings
 * gives. ResolveSettings starts from those defaults and overwrites each field from the first
 * source that set it. After each setting it records in origins which source won, using the same
 * tests that chose the value. Options that have a form are parsed here and throw SettingsError
 * when they do not fit it. PacedRunSettings then gives a copy of the run settings a random-delay
 * pacer.
 */
#include "settings/settings_in_force.h"

#include <cstdlib>
#include <memory>

#include "run/random_delay_pacer.h"
#include "serp/profile.h"
#include "text/charset_converter.h"

namespace tavrinel::settings {
namespace {

// An unset variable and one set to the empty string both give nullopt, so an empty
// TAVRINEL_PROFILE leaves the choice to the file or the default.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::optional<std::string>(value) : std::nullopt;
}

// The first of the candidates that is set, else fallback.
template <typename T>
T FirstOf(std::initializer_list<const std::optional<T>*> candidates, T fallback) {
    // Candidates are tried in the order written, so callers list option, environment, file; an
    // optional holding an empty string still counts as set and wins.
    for (const std::optional<T>* candidate : candidates) {
        if (candidate->has_value()) {
            return **candidate;
        }
    }
    return fallback;
}

// Turns the command line's empty-means-not-given rule into an optional, so an option can stand in
// FirstOf's list beside the environment and file values.
std::optional<std::string> Given(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The engine's filters and the split windows: an option, else the file, else none.
void ResolveSearchFilters(const GivenSettings& given, const FileSettings& fromFile,
                          run::CollectionSettings& run) {
    run::SearchFilters& filters = run.filters;
    // Each of the four follows one shape: a given option is parsed and a failure throws naming the
    // option; else the file's value; else 0 or an empty site, which stand for none.
    if (!given.perPage.empty()) {
        const std::optional<int> perPage = run::ParsePerPage(given.perPage);
        if (!perPage) {
            throw SettingsError("--per-page: expected " + std::string(run::kPerPageForm));
        }
        filters.perPage = *perPage;
    } else {
        filters.perPage = fromFile.perPage.value_or(0);
    }
    if (!given.timeRange.empty()) {
        filters.days = run::ParseTimeRange(given.timeRange);
        if (!filters.days) {
            throw SettingsError("--time-range: expected " + std::string(run::kTimeRangeForm));
        }
    } else {
        filters.days = fromFile.timeRange;
    }
    if (!given.site.empty()) {
        const std::optional<std::string> site = run::ParseSite(given.site);
        if (!site) {
            throw SettingsError("--site: expected " + std::string(run::kSiteForm));
        }
        filters.site = *site;
    } else {
        filters.site = fromFile.site.value_or("");
    }
    if (!given.splitTime.empty()) {
        const std::optional<int> days = run::ParseSplitDays(given.splitTime);
        if (!days) {
            throw SettingsError("--split-time: expected " + std::string(run::kSplitDaysForm));
        }
        run.splitDays = *days;
    } else {
        run.splitDays = fromFile.splitDays.value_or(0);
    }
}

}  // namespace

EnvironmentSettings EnvironmentSettings::FromProcess() {
    return {Variable("TAVRINEL_SEARCH_URL_TEMPLATE"), Variable("TAVRINEL_SEARCH_SITE_ROOT"),
            Variable("TAVRINEL_PROFILE")};
}

SettingsInForce ResolveSettings(const GivenSettings& given, const EnvironmentSettings& environment,
                                const FileSettings* file) {
    static const FileSettings kNoFile;
    const FileSettings& fromFile = file != nullptr ? *file : kNoFile;
    SettingsInForce settings;
    run::CollectionSettings& run = settings.run;
    run = run::DefaultSettings();

    // Records where setting came from: the first source that set it.
    const auto origin = [&](const char* setting, bool option, bool inEnvironment, bool inFile) {
        // operator[] adds or overwrites the entry for setting, so each call must pass the same
        // tests that chose the value, or origins names the wrong source.
        std::string& from = settings.origins[setting];
        if (option) {
            from = "option";
        } else if (inEnvironment) {
            from = "environment";
        } else if (inFile) {
            // lines is keyed by the file's key names, which is why settings go by those names here
            // (db, search_template); a key missing from lines gives just the file path.
            const auto line = fromFile.lines.find(std::string_view(setting));
            from = fromFile.file.string() +
                   (line != fromFile.lines.end() ? ":" + std::to_string(line->second) : "");
        } else {
            from = "default";
        }
    };

    const std::optional<std::string> searchTemplate = Given(given.searchUrlTemplate);
    const std::optional<std::string> siteRoot = Given(given.searchSiteRoot);
    // The default is held in the system encoding, so it is turned into UTF-8 to stand beside the
    // other candidates, and the winner is turned back.
    run.searchUrlTemplate = text::Utf8ToSystem(FirstOf<std::string>(
        {&searchTemplate, &environment.searchUrlTemplate, &fromFile.searchTemplate},
        text::SystemToUtf8(run.searchUrlTemplate)));
    origin("search_template", searchTemplate.has_value(), environment.searchUrlTemplate.has_value(),
           fromFile.searchTemplate.has_value());
    run.searchSiteRoot = text::Utf8ToSystem(
        FirstOf<std::string>({&siteRoot, &environment.searchSiteRoot, &fromFile.siteRoot},
                             text::SystemToUtf8(run.searchSiteRoot)));
    origin("site_root", siteRoot.has_value(), environment.searchSiteRoot.has_value(),
           fromFile.siteRoot.has_value());
    // Comes after the template and site root are resolved, so the demo engine's addresses replace
    // whatever option, environment or file gave.
    if (given.demoEngine) {
        run.searchUrlTemplate = text::Utf8ToSystem(given.demoEngine->first);
        run.searchSiteRoot = text::Utf8ToSystem(given.demoEngine->second);
        settings.origins["search_template"] = "demo";
        settings.origins["site_root"] = "demo";
    }

    // A name that is no profile is passed over, as if it were not set.
    const std::optional<std::string> givenProfile = Given(given.profile);
    // profileFrom points at the candidate that won, so origin can tell the source by address; it
    // stays null when no name is a profile, keeping the default profile and origin.
    const std::optional<std::string>* profileFrom = nullptr;
    for (const std::optional<std::string>* name :
         {&givenProfile, &environment.profile, &fromFile.profile}) {
        if (name->has_value()) {
            if (const std::optional<serp::Profile> profile = serp::ProfileFromName(**name)) {
                run.profile = *profile;
                profileFrom = name;
                break;
            }
        }
    }
    origin("profile", profileFrom == &givenProfile, profileFrom == &environment.profile,
           profileFrom == &fromFile.profile);
    run.userAgent = given.userAgent.empty() ? fromFile.userAgent.value_or("") : given.userAgent;
    origin("user_agent", !given.userAgent.empty(), false, fromFile.userAgent.has_value());
    // A parallel of 0 or less means not given; with no file value either, it is 1.
    run.parallel = given.parallel > 0 ? given.parallel : fromFile.parallel.value_or(1);
    origin("parallel", given.parallel > 0, false, fromFile.parallel.has_value());
    ResolveSearchFilters(given, fromFile, run);
    origin("per_page", !given.perPage.empty(), false, fromFile.perPage.has_value());
    origin("time_range", !given.timeRange.empty(), false, fromFile.timeRange.has_value());
    origin("site", !given.site.empty(), false, fromFile.site.has_value());
    origin("split_time", !given.splitTime.empty(), false, fromFile.splitDays.has_value());

    if (!given.delay.empty()) {
        settings.delay = run::ParseDelayRange(given.delay);
        if (!settings.delay) {
            throw SettingsError("--delay: expected " + std::string(run::kDelayForm));
        }
    } else {
        settings.delay = fromFile.delay;
    }
    origin("delay", !given.delay.empty(), false, fromFile.delay.has_value());
    if (!given.cooldown.empty()) {
        settings.cooldownSeconds = run::ParseSeconds(given.cooldown);
        if (!settings.cooldownSeconds) {
            throw SettingsError("--cooldown: expected seconds, e.g. 600 or 0.5");
        }
    } else {
        settings.cooldownSeconds = fromFile.cooldownSeconds;
    }
    origin("cooldown", !given.cooldown.empty(), false, fromFile.cooldownSeconds.has_value());
    // At most three characters, all digits, keeps the value within 0 to 999 before stoi, so stoi
    // cannot overflow: "042" gives 42, while "-1" and "1000" are refused.
    if (!given.retries.empty()) {
        if (given.retries.size() > 3 ||
            given.retries.find_first_not_of("0123456789") != std::string::npos) {
            throw SettingsError("--retries: expected a number from 0 to 999");
        }
        settings.retries = std::stoi(given.retries);
    } else {
        settings.retries = fromFile.retries;
    }
    origin("retries", !given.retries.empty(), false, fromFile.retries.has_value());
    settings.proxy = given.proxy.empty() ? fromFile.proxy.value_or("") : given.proxy;
    origin("proxy", !given.proxy.empty(), false, fromFile.proxy.has_value());
    // Only the file can set proxies, so their origin's option flag is always false.
    settings.proxies = fromFile.proxies.value_or(std::vector<std::string>{});
    origin("proxies", false, false, fromFile.proxies.has_value());
    settings.cookieFile = given.cookieFile.empty()
                              ? fromFile.cookieFile.value_or(std::filesystem::path())
                              : std::filesystem::path(given.cookieFile);
    origin("cookie_file", !given.cookieFile.empty(), false, fromFile.cookieFile.has_value());
    if (given.noDatabase) {
        settings.database.clear();
    } else {
        settings.database = given.database.empty()
                                ? fromFile.database.value_or(std::filesystem::path())
                                : std::filesystem::path(given.database);
    }
    origin("db", given.noDatabase || !given.database.empty(), false, fromFile.database.has_value());
    settings.databaseSync =
        given.databaseSync.empty() ? fromFile.databaseSync.value_or("") : given.databaseSync;
    origin("db_sync", !given.databaseSync.empty(), false, fromFile.databaseSync.has_value());
    // "auto" and an absent key both become "", which stands for the system's language; the
    // dereference is reached only when language holds something else.
    settings.language = fromFile.language.value_or("auto") == "auto" ? "" : *fromFile.language;
    origin("language", false, false, fromFile.language.has_value());
    settings.settingsFile = file != nullptr ? file->file : std::filesystem::path();
    // given and environment are kept so the settings can be resolved again over a changed file.
    settings.given = given;
    settings.environment = environment;
    return settings;
}

run::CollectionSettings PacedRunSettings(const SettingsInForce& settings) {
    run::CollectionSettings run = settings.run;
    // With no delay, or a maxSeconds of 0, run keeps the pacer settings.run had.
    if (settings.delay && settings.delay->maxSeconds > 0) {
        run.pacer = std::make_shared<run::RandomDelayPacer>(*settings.delay);
    }
    return run;
}

}  // namespace tavrinel::settings
