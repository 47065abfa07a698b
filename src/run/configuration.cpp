#include "run/configuration.h"

#include "text/charset_converter.h"

namespace tavrinel::run {
namespace {

constexpr std::string_view kDefaultSearchUrlTemplate =
    "https://www.baidu.com/s?ie=utf-8&wd={关键字}";
constexpr std::string_view kDefaultSearchSiteRoot = "https://www.baidu.com";

}  // namespace

const text::Text& KeywordPlaceholder() {
    static const text::Text placeholder = text::Utf8ToSystem("{关键字}");
    return placeholder;
}

CollectionSettings DefaultSettings() {
    CollectionSettings settings =
        SettingsFromUtf8(kDefaultSearchUrlTemplate, kDefaultSearchSiteRoot, serp::kDefaultProfile);
    return settings;
}

CollectionSettings SettingsFromUtf8(std::string_view searchUrlTemplate,
                                    std::string_view searchSiteRoot, serp::Profile profile) {
    CollectionSettings settings;
    settings.profile = profile;
    settings.searchUrlTemplate = text::Utf8ToSystem(searchUrlTemplate);
    settings.searchSiteRoot = text::Utf8ToSystem(searchSiteRoot);
    return settings;
}

}  // namespace tavrinel::run
