/*
 * Builds collection settings: the default search URL template and site root are kept as UTF-8 and
 * turned into system text, and the keyword placeholder is converted once and shared.
 * DefaultSettings goes through SettingsFromUtf8 and then sets the default profile.
 */
#include "collect/configuration.h"

#include "text/charset_converter.h"

namespace tavrinel::collect {
namespace {

constexpr std::string_view kDefaultSearchUrlTemplate =
    "https://www.baidu.com/s?ie=utf-8&wd={关键字}";
constexpr std::string_view kDefaultSearchSiteRoot = "https://www.baidu.com";

}  // namespace

const text::Text& KeywordPlaceholder() {
    // Converted on the first call only; every later call returns the same object.
    static const text::Text placeholder = text::Utf8ToSystem("{关键字}");
    return placeholder;
}

CollectionSettings DefaultSettings() {
    CollectionSettings settings =
        SettingsFromUtf8(kDefaultSearchUrlTemplate, kDefaultSearchSiteRoot);
    // SettingsFromUtf8 sets only the two text fields, so the profile is set here.
    settings.profile = kDefaultProfile;
    return settings;
}

CollectionSettings SettingsFromUtf8(std::string_view searchUrlTemplate,
                                    std::string_view searchSiteRoot) {
    CollectionSettings settings;
    settings.searchUrlTemplate = text::Utf8ToSystem(searchUrlTemplate);
    settings.searchSiteRoot = text::Utf8ToSystem(searchSiteRoot);
    return settings;
}

}  // namespace tavrinel::collect
