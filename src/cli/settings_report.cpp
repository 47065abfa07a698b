#include "cli/settings_report.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/row_format.h"
#include "net/network_settings.h"
#include "run/verification_backoff.h"
#include "serp/profile.h"
#include "settings/settings_editor.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

using settings::TomlString;

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

void PrintSettings(const settings::SettingsInForce& settings, std::ostream& out) {
    const auto line = [&](std::string_view name, const std::string& value) {
        const auto origin = settings.origins.find(name);
        out << TerminalSafeText(value) << "  # "
            << TerminalSafeText(origin != settings.origins.end() ? origin->second : "default")
            << '\n';
    };
    const auto set = [&](std::string_view name, const std::string& value) {
        line(name, std::string(name) + " = " + value);
    };
    const auto unset = [&](std::string_view name, std::string_view standIn) {
        line(name, "# " + std::string(name) + ": " + std::string(standIn));
    };
    const run::CollectionSettings& run = settings.run;
    set("search_template", TomlString(text::SystemToUtf8(run.searchUrlTemplate)));
    set("site_root", TomlString(text::SystemToUtf8(run.searchSiteRoot)));
    set("profile", TomlString(serp::ProfileName(run.profile)));
    if (run.userAgent.empty()) {
        unset("user_agent", "the profile's own");
    } else {
        set("user_agent", TomlString(run.userAgent));
    }
    set("parallel", std::to_string(run.parallel));
    if (run.filters.perPage > 0) {
        set("per_page", std::to_string(run.filters.perPage));
    } else {
        unset("per_page", "the engine's own (10)");
    }
    if (run.filters.days) {
        set("time_range", TomlString(run::TimeRangeText(*run.filters.days)));
    } else {
        unset("time_range", "any time");
    }
    if (run.filters.site.empty()) {
        unset("site", "every site");
    } else {
        set("site", TomlString(run.filters.site));
    }
    if (run.splitDays > 0) {
        set("split_time", std::to_string(run.splitDays));
    } else {
        unset("split_time", "none");
    }
    if (settings.delay) {
        set("delay", TomlString(Seconds(settings.delay->minSeconds) + "-" +
                                Seconds(settings.delay->maxSeconds)));
    } else {
        unset("delay", "0 for one keyword, 2-5 for a list");
    }
    const run::BackoffPolicy backoff;
    set("cooldown", Seconds(settings.cooldownSeconds.value_or(backoff.cooldownSeconds)));
    if (settings.retries) {
        set("retries", std::to_string(*settings.retries));
    } else {
        unset("retries",
              std::to_string(backoff.retries) + " for a list or a database, 0 for one keyword");
    }
    if (settings.proxy.empty()) {
        unset("proxy", "none");
    } else {
        set("proxy", TomlString(net::WithoutCredentials(settings.proxy)));
    }
    if (settings.proxies.empty()) {
        unset("proxies", "one identity: the proxy, else direct");
    } else {
        std::string list;
        for (const std::string& proxy : settings.proxies) {
            list += (list.empty() ? "" : ", ") + TomlString(net::WithoutCredentials(proxy));
        }
        set("proxies", "[" + list + "]");
    }
    if (settings.cookieFile.empty()) {
        unset("cookie_file", "none");
    } else {
        set("cookie_file", TomlString(settings.cookieFile.string()));
    }
    if (settings.database.empty()) {
        unset("db", "none");
    } else {
        set("db", TomlString(settings.database.string()));
    }
    set("db_sync", TomlString(settings.databaseSync.empty() ? "full" : settings.databaseSync));
    if (settings.language.empty()) {
        unset("language", "the system's");
    } else {
        set("language", TomlString(settings.language));
    }
}

}  // namespace tavrinel::cli
