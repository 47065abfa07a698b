#pragma once

#include <string>
#include <string_view>

#include "sim/query_results.h"
#include "sim/result_catalog.h"
#include "sim/result_page.h"

namespace tavrinel::sim {

// The UTF-8 result page for a keyword at a result offset in the engine's layout since about
// 2020, with the traps of the real pages:
//   <span class="hint_...">百度为您找到相关结果约N个</span> and "asDataDispNum" in page data;
//   the engine's own cards (result-op) with placeholder mu (nourl.ubs.baidu.com,
//   *.lightapp.baidu.com) and a result-molecule block, none of them a result;
//   per entry a div of class "result c-container" whose opening tag spreads over several lines,
//   with unquoted JSON attribute values (data-click={"p1":3,...}), mu on most entries (see
//   CurrentLayoutMu), an inner div.c-container, an s-data comment holding fake result markup,
//   and the title (keyword in <em>) in the first h3's link to the entry's redirect link;
//   a script string holding fake result markup;
//   a pager whose links write "&amp;" for "&", the next-page link of class n reading
//   "下一页 &gt;" on odd pages and "下一页&gt;" on even ones.
// entryEnds mark where each entry's block ends, as for the classic page.
RenderedPage RenderCurrentResultPage(const ResultCatalog& catalog, std::string_view keyword,
                                     int offset);
// The same for one search's query: its results a page, its filters, its cap.
RenderedPage RenderCurrentResultPage(const QueryResults& results, int offset);

// Today's page of a search whose count covers only the engine's own cards (kCardsOnlyKeyword):
// "百度为您找到相关结果约1,020个", two cards with placeholder mu and a result-molecule block; no
// organic result, no pager.
std::string CardsOnlyResultPage(const ResultCatalog& catalog, std::string_view keyword);

// The title a reader of the current page takes for an entry: the title as shown, white space
// (ASCII and no-break spaces) collapsed to single blanks and trimmed.
std::string CurrentLayoutTitle(const ExpectedEntry& entry);

// The mu attribute the current page writes for an entry: its landing address for an entry
// whose link redirects, except every third one (index % 3 == 2); empty when it writes none.
std::string CurrentLayoutMu(const ExpectedEntry& entry);

}  // namespace tavrinel::sim
