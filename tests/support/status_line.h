#pragma once

#include <string>
#include <string_view>

namespace tavrinel {

// The last line of a harvest's --jsonl output, its status object, without the identities that
// end it: the part that says how the run ended, for tests that are not about identities.
inline std::string StatusWithoutIdentities(std::string_view out) {
    while (out.ends_with('\n')) {
        out.remove_suffix(1);
    }
    std::string_view line =
        out.substr(out.rfind('\n') == std::string_view::npos ? 0 : out.rfind('\n') + 1);
    const std::size_t identities = line.find(",\"identities\":[");
    if (identities == std::string_view::npos || !line.ends_with("]}")) {
        return std::string(line);
    }
    return std::string(line.substr(0, identities)) + "}";
}

}  // namespace tavrinel
