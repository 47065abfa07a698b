#include "serp/profile.h"

namespace tavrinel::serp {

std::string_view ProfileName(Profile profile) {
    return profile == Profile::kClassic ? "classic" : "current";
}

std::optional<Profile> ProfileFromName(std::string_view name) {
    if (name == "classic") {
        return Profile::kClassic;
    }
    if (name == "current") {
        return Profile::kCurrent;
    }
    return std::nullopt;
}

}  // namespace tavrinel::serp
