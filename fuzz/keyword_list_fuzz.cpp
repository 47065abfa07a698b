// Any bytes as a keyword file: either a clear error, or keywords that are non-empty, distinct,
// free of control characters other than tab, and valid system text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "settings/keyword_list.h"
#include "text/charset_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrinel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const settings::KeywordList list = settings::ReadKeywordList(bytes, "fuzz.txt");
        if (list.keywords.empty()) {
            __builtin_trap();
        }
        std::set<std::string_view> seen;
        for (const text::Text& keyword : list.keywords) {
            if (keyword.empty() || !seen.insert(keyword).second) {
                __builtin_trap();
            }
            for (const char c : keyword) {
                const auto byte = static_cast<unsigned char>(c);
                if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
                    __builtin_trap();
                }
            }
            // System text converts back without replacement characters.
            if (text::SystemToUtf8(keyword).find("\xEF\xBF\xBD") != std::string::npos &&
                bytes.find("\xEF\xBF\xBD") == std::string_view::npos &&
                bytes.find("\x84\x31\xA4\x37") == std::string_view::npos) {
                __builtin_trap();
            }
        }
    } catch (const settings::KeywordListError&) {
    }
    return 0;
}
