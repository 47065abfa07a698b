#include "frontend/run_notes.h"

#include <string>
#include <string_view>

#include "text/charset_converter.h"

namespace tavrinel::frontend::ui {

text::Text EntriesSkippedNote(const text::Text& pageUrl, std::size_t total, std::size_t kept) {
    return text::Utf8ToSystem("结果页 ") + pageUrl + text::Utf8ToSystem(" 有 ") +
           std::to_string(total) + text::Utf8ToSystem(" 个条目，只采集前 ") + std::to_string(kept) +
           text::Utf8ToSystem(" 个，其余跳过");
}

text::Text ForeignNextPageMessage(const text::Text& url) {
    return text::Utf8ToSystem("下一页地址不在搜索站点上，未请求：") + OnOneLine(url);
}

text::Text OnOneLine(const text::Text& fromPage) {
    text::Text line;
    line.reserve(fromPage.size());
    for (const char c : fromPage) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr std::string_view kHex = "0123456789abcdef";
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0x0F];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace tavrinel::frontend::ui
