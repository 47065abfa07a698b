#pragma once

#include <cstddef>

#include "text/text_types.h"

// Texts with which a run tells why it skipped something or ended early, in the system's text.
namespace tavrinel::frontend::ui {

// "结果页 <url> 有 <total> 个条目，只采集前 <kept> 个，其余跳过"
text::Text EntriesSkippedNote(const text::Text& pageUrl, std::size_t total, std::size_t kept);

// "下一页地址不在搜索站点上，未请求：<url>", the URL from the page on one line (OnOneLine).
text::Text ForeignNextPageMessage(const text::Text& url);

// A text from a page as part of a one-line message: its control bytes (C0 and DEL) written as
// the command line writes them, LF, CR and TAB as \n, \r and \t, the others as \xHH, so that
// nothing a page sends can break the message's line. Every other byte stays: in the system's
// text those bytes are never part of a longer character.
text::Text OnOneLine(const text::Text& fromPage);

}  // namespace tavrinel::frontend::ui
