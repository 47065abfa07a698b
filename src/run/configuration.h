#pragma once

#include <memory>
#include <string>

#include "run/run_limits.h"
#include "run/search_filters.h"
#include "serp/profile.h"
#include "text/text_types.h"

namespace tavrinel::run {

class RequestPacer;

// What a run reads of the configuration; the addresses in the system's text.
struct CollectionSettings {
    // Full URL of a search's first result page; "{关键字}" marks where the encoded keyword goes
    // (every occurrence is replaced).
    text::Text searchUrlTemplate;
    // Scheme and host without a trailing slash; next-page links are root-relative and are
    // appended to it directly.
    text::Text searchSiteRoot;
    // Link requests of a page in flight at once (1 to 16): 1 resolves the entries one after the
    // other; more resolve them together and fetch the next page meanwhile.
    int parallel = 1;
    // Spaces request starts to the search engine (a harvest's own pacer takes its place); null
    // when requests are not spaced. Shared, so that a run on its own thread keeps it alive.
    std::shared_ptr<RequestPacer> pacer;
    // How the run asks and reads.
    serp::Profile profile = serp::kDefaultProfile;
    // UTF-8; replaces the profile's own User-Agent (page fetch and redirect links) when set.
    std::string userAgent;
    // Bounds of the run's requests and pages.
    RunLimits limits;
    // What the first result page asks of the engine: results a page, a time range, one site.
    // None set: the template's address alone.
    SearchFilters filters;
    // Above 0: a keyword whose pages reach the engine's cap is asked again in windows of this
    // many days, newest first (within filters.days, else back to 2000-01-01).
    int splitDays = 0;
};

// "{关键字}", where a search URL template takes the encoded keyword (in the system's text).
const text::Text& KeywordPlaceholder();

// Built-in settings for the real search engine.
CollectionSettings DefaultSettings();

// Settings from UTF-8 texts (command-line options, the simulator's addresses), read in profile.
CollectionSettings SettingsFromUtf8(std::string_view searchUrlTemplate,
                                    std::string_view searchSiteRoot, serp::Profile profile);

}  // namespace tavrinel::run
