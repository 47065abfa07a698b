#pragma once

#include <optional>
#include <string_view>

namespace tavrinel::serp {

// How a run asks the search engine and reads its pages.
enum class Profile {
    // The legacy markup read by fixed markers, an HTTP/1.0 page fetch with its old User-Agent
    // and the request client's defaults for redirect links.
    kClassic,
    // Today's result pages read with an HTML tokenizer, and browser-like requests.
    kCurrent,
};

inline constexpr Profile kDefaultProfile = Profile::kCurrent;

// "classic" or "current".
std::string_view ProfileName(Profile profile);

// The profile of a name as ProfileName writes it; nullopt for any other text.
std::optional<Profile> ProfileFromName(std::string_view name);

}  // namespace tavrinel::serp
