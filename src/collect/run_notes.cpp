/*
 * Builds the Chinese texts a run shows when it skips entries or does not request a next page, in
 * the system's text.
 */
#include "collect/run_notes.h"

#include <string>

#include "text/charset_converter.h"

namespace tavrinel::collect::ui {

text::Text EntriesSkippedNote(const text::Text& pageUrl, std::size_t total, std::size_t kept) {
    // The counts come from std::to_string and are ASCII, which the system's text encodes with the
    // same bytes, so they are appended unconverted; pageUrl is already system text.
    return text::Utf8ToSystem("结果页 ") + pageUrl + text::Utf8ToSystem(" 有 ") +
           std::to_string(total) + text::Utf8ToSystem(" 个条目，只采集前 ") + std::to_string(kept) +
           text::Utf8ToSystem(" 个，其余跳过");
}

text::Text ForeignNextPageMessage(const text::Text& url) {
    return text::Utf8ToSystem("下一页地址不在搜索站点上，未请求：") + url;
}

}  // namespace tavrinel::collect::ui
