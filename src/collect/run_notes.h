#pragma once

#include <cstddef>

#include "text/text_types.h"

// Texts with which a run tells why it skipped something or ended early, in the system's text.
namespace tavrinel::collect::ui {

// "结果页 <url> 有 <total> 个条目，只采集前 <kept> 个，其余跳过"
text::Text EntriesSkippedNote(const text::Text& pageUrl, std::size_t total, std::size_t kept);

// "下一页地址不在搜索站点上，未请求：<url>"
text::Text ForeignNextPageMessage(const text::Text& url);

}  // namespace tavrinel::collect::ui
