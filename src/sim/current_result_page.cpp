/*
 * Builds the simulated engine's result pages as HTML strings: one of cards only, and a paged one
 * with a leading card, a block for each expected entry, a second card after the fifth entry,
 * related searches, a pager and a footer. Entry titles are rebuilt from their written form,
 * HTML-escaped, and the keyword's first appearance is wrapped in em. Decoy result markup is placed
 * inside a script and an HTML comment, where a reader that skips those never sees it.
 * RenderCurrentResultPage also records in entryEnds the offset in html just after each entry, in
 * entry order.
 */
#include "sim/current_result_page.h"

#include <algorithm>

#include "sim/html_escape.h"

namespace tavrinel::sim {
namespace {

// Searching resumes after the inserted text, so replacements are not undone again: "a&amp;amp;"
// with "&amp;" to "&" gives "a&amp;" in one pass.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The title as shown: the written title's JSON escapes and HTML entities undone.
std::string ShownTitle(std::string_view writtenTitle) {
    std::string unescaped;
    for (std::size_t i = 0; i < writtenTitle.size(); ++i) {
        if (writtenTitle[i] == '\\' && i + 1 < writtenTitle.size()) {
            ++i;
        }
        unescaped.push_back(writtenTitle[i]);
    }
    unescaped = ReplaceAll(std::move(unescaped), "&#39;", "'");
    unescaped = ReplaceAll(std::move(unescaped), "&lt;", "<");
    unescaped = ReplaceAll(std::move(unescaped), "&gt;", ">");
    // &amp; is undone last, so "&amp;lt;" becomes "&lt;" and not "<".
    return ReplaceAll(std::move(unescaped), "&amp;", "&");
}

// ASCII blanks take one byte; the other case is U+00A0, two bytes in UTF-8. length is set even
// when false, and the caller ignores it then.
bool IsWhiteSpaceAt(std::string_view text, std::size_t at, std::size_t& length) {
    const char c = text[at];
    length = 1;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        return true;
    }
    length = 2;
    return c == '\xC2' && at + 1 < text.size() && text[at + 1] == '\xA0';
}

// The shown title as HTML with the first appearance of the keyword highlighted.
std::string TitleHtml(std::string_view shownTitle, std::string_view keyword) {
    // The keyword is escaped the same way as the title before the search, so one holding & or <
    // still matches; an empty keyword highlights nothing.
    std::string title = HtmlEscape(shownTitle);
    const std::string highlight = HtmlEscape(keyword);
    const std::size_t at = highlight.empty() ? std::string::npos : title.find(highlight);
    if (at == std::string::npos) {
        return title;
    }
    return title.substr(0, at) + "<em>" + highlight + "</em>" + title.substr(at + highlight.size());
}

// "1,234" of "找到相关结果约1,234个".
std::string CountDigits(std::string_view countText) {
    constexpr std::string_view kAbout = "约";
    constexpr std::string_view kUnit = "个";
    // Gives the bytes between 约 and a final 个; a count text missing either gives "", which then
    // fills asDataDispNum.
    const std::size_t at = countText.find(kAbout);
    if (at == std::string_view::npos || !countText.ends_with(kUnit)) {
        return {};
    }
    const std::size_t start = at + kAbout.size();
    return std::string(countText.substr(start, countText.size() - kUnit.size() - start));
}

// What a scanner that is not an HTML tokenizer takes for a result.
std::string FakeResultMarkup(const std::string& baseUrl, std::string_view quote) {
    // quote is the quotation mark as it must be written where the markup lands: a plain " in the
    // script's single-quoted string, \" inside the comment's JSON.
    return "<div class=" + std::string(quote) + "result c-container" + std::string(quote) +
           " mu=" + std::string(quote) + "http://fake.example/" + std::string(quote) +
           "><h3><a href=" + std::string(quote) + baseUrl + "/link?url=fake" + std::string(quote) +
           ">假结果</a></h3></div>";
}

void AppendCard(std::string& html, const ResultCatalog& catalog, int id, std::string_view mu,
                std::string_view title) {
    // title and mu are inserted unescaped, so callers pass text already escaped; the card's class
    // is result-op and its link is /link?url=card followed by id.
    html += "<div class=\"result-op c-container xpath-log new-pmd\" srcid=\"1547\" id=\"" +
            std::to_string(id) + "\" tpl=\"bk_polysemy\" mu=\"" + std::string(mu) +
            "\" data-op=\"{'y':'FFEAFFE7'}\" data-click={\"p1\":" + std::to_string(id) +
            ",\"rsv_bdr\":\"0\",\"fm\":\"albk\"}><h3 class=\"t c-gap-bottom-small\"><a href=\"" +
            catalog.baseUrl() + "/link?url=card" + std::to_string(id) + "\" target=\"_blank\">" +
            std::string(title) + "</a></h3><div class=\"c-span-last\">卡片内容</div></div>\n";
}

void AppendEntry(std::string& html, const ResultCatalog& catalog, const ExpectedEntry& entry,
                 std::string_view keyword, int id) {
    // id numbers the block within the page, while the entry's own index picks mu and the summary's
    // one-based ordinal.
    const std::string number = std::to_string(id);
    const std::string mu = CurrentLayoutMu(entry);
    html +=
        "<div class=\"result c-container xpath-log new-pmd\"\n            srcid=\"1599\"\n"
        "            \n            id=\"" +
        number + "\"\n            tpl=\"se_com_default\"\n";
    if (!mu.empty()) {
        html += "            mu=\"" + HtmlEscape(mu) + "\"\n";
    }
    // The s-data comment carries the keyword as title, a /link?url=sdata address and the decoy
    // markup; the entry's own link and title appear only in the h3 below.
    html += "            data-op=\"{'y':'EF633F5F'}\"\n            data-click={\"p1\":" + number +
            ",\"rsv_bdr\":\"\",\"rsv_cd\":\"\",\"fm\":\"as\"}\n"
            "            data-cost={\"renderCost\":1,\"dataCost\":1}\n            nr=\"1\"\n"
            "        >\n            <div class=\"c-container\" data-click=\"\"><!--s-data:{"
            "\"title\":\"<em>" +
            HtmlEscape(keyword) + "</em>\",\"titleUrl\":\"" + catalog.baseUrl() +
            "/link?url=sdata\",\"tpl\":\"" + FakeResultMarkup(catalog.baseUrl(), "\\\"") +
            "\"}-->\n                <h3 class=\"c-title t t tts-title\"><a class=\"\n"
            "                \" href=\"" +
            HtmlEscape(entry.redirectLink) +
            "\" data-showurl-highlight=\"true\" target=\"_blank\" tabindex=\"0\" "
            "data-click=\"{&quot;F&quot;:&quot;778F37EA&quot;}\" aria-label=\"\">" +
            TitleHtml(ShownTitle(entry.writtenTitle), keyword) +
            "</a></h3><div class=\"c-abstract\">" + HtmlEscape(keyword) + "的相关内容示例，第" +
            std::to_string(entry.index + 1) +
            "条结果的摘要……</div>\n            </div>\n        </div>\n";
}

std::string PagerHref(const QueryResults& results, int offset, int rsvPage = 0) {
    // &amp; in pagerLink's text is undone first so HtmlEscape escapes each & once, and newlines
    // become &#10; to survive inside the attribute.
    return ReplaceAll(HtmlEscape(ReplaceAll(results.pagerLink(offset, rsvPage), "&amp;", "&")),
                      "\n", "&#10;");
}

void AppendPager(std::string& html, const QueryResults& results, int offset) {
    // Page numbers are one-based and a page's offset is (number - 1) * perPage: with perPage 10,
    // page 3 links to offset 20 and "previous" from page 3 to offset 10.
    const auto [current, first, last] = results.pagerWindow(offset);
    const int perPage = results.perPage();
    html += "<div id=\"page\" class=\"page_2muyV\">\n<div class=\"page-inner_2jZi2\">";
    if (current > 1) {
        html += "<a class=\"n\" href=\"" + PagerHref(results, (current - 2) * perPage, -1) +
                "\">&lt; 上一页</a>";
    }
    for (int number = first; number <= last; ++number) {
        if (number == current) {
            html += "<strong><span class=\"page-item_M4MDr pc\">" + std::to_string(number) +
                    "</span></strong>";
        } else {
            html += "<a href=\"" + PagerHref(results, (number - 1) * perPage) +
                    "\"><span class=\"page-item_M4MDr pc\">" + std::to_string(number) +
                    "</span></a>";
        }
    }
    if (const auto next = results.nextOffset(offset)) {
        // Odd pages write a space before &gt; and even pages do not.
        html += "<a class=\"n\" href=\"" + PagerHref(results, *next, 1) + "\">" +
                (current % 2 == 1 ? "下一页 &gt;" : "下一页&gt;") + "</a>";
    }
    html += "</div>\n</div>\n";
}

}  // namespace

// Shows a fixed count of 1,020, not taken from the catalog, yet holds only two cards and related
// searches, with no entry and no pager.
std::string CardsOnlyResultPage(const ResultCatalog& catalog, std::string_view keyword) {
    const std::string keywordHtml = HtmlEscape(ResultCatalog::cleanKeyword(keyword));
    std::string html =
        "<!DOCTYPE html>\n<html class=\"\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        keywordHtml +
        "_百度搜索</title>\n<script>\nvar pageData = {\"asDataDispNum\":\"1,020\"};\n</script>\n"
        "</head>\n<body>\n<div id=\"wrapper\" class=\"wrapper_new\">\n<div id=\"container\" "
        "class=\"sam_newgrid\">\n<div class=\"tag-scroll_3EMBO\"><div class=\"hint_PIwZX "
        "c_font_2AD7M\"><span class=\"hint_PIwZX c_font_2AD7M\">百度为您找到相关结果约1,020个"
        "</span></div></div>\n<div id=\"content_left\">\n";
    AppendCard(html, catalog, 1, "http://nourl.ubs.baidu.com/50955", keywordHtml + "_百度百科");
    AppendCard(html, catalog, 2, "http://3108.lightapp.baidu.com/" + keywordHtml,
               keywordHtml + "_视频大全");
    html +=
        "<div class=\"result-molecule  new-pmd\" tpl=\"app/rs\"><div class=\"c-container\"><h3>"
        "<a href=\"/s?wd=" +
        keywordHtml +
        "\">相关搜索</a></h3></div></div>\n</div>\n"
        "<div id=\"foot\"><span id=\"help\"><a href=\"/\" target=\"_blank\">帮助</a></span>"
        "<span>&copy;Tavrinel 模拟搜索</span></div>\n</div>\n</div>\n</body>\n</html>\n";
    return html;
}

// Collapses each run of blanks, U+00A0 included, to one space and drops leading and trailing runs:
// two spaces, "a", a space, a no-break space, "b", a space give "a b".
std::string CurrentLayoutTitle(const ExpectedEntry& entry) {
    const std::string shown = ShownTitle(entry.writtenTitle);
    std::string title;
    bool pendingBlank = false;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t length = 1;
        if (IsWhiteSpaceAt(shown, i, length)) {
            pendingBlank = true;
            i += length;
            continue;
        }
        if (pendingBlank && !title.empty()) {
            title.push_back(' ');
        }
        pendingBlank = false;
        title.push_back(shown[i++]);
    }
    return title;
}

std::string CurrentLayoutMu(const ExpectedEntry& entry) {
    // Every third entry (index 2, 5, 8 ...) has no mu, so its block is written without that
    // attribute.
    return entry.index % 3 == 2 ? std::string() : entry.landingUrl;
}

RenderedPage RenderCurrentResultPage(const ResultCatalog& catalog, std::string_view keyword,
                                     int offset) {
    return RenderCurrentResultPage(QueryResults(catalog, SearchQuery::OfKeyword(keyword)), offset);
}

RenderedPage RenderCurrentResultPage(const QueryResults& results, int offset) {
    const ResultCatalog& catalog = results.catalog();
    const std::string& keyword = results.keyword();
    const std::string clean = ResultCatalog::cleanKeyword(keyword);
    const std::string keywordHtml = HtmlEscape(clean);
    // The count text fills the hint and, through CountDigits, asDataDispNum.
    const std::string count = catalog.resultCountText(keyword);
    RenderedPage page;
    std::string& html = page.html;
    html += "<!DOCTYPE html>\n<html class=\"\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
            keywordHtml + "_百度搜索</title>\n<script>\nvar pageData = {\"asDataDispNum\":\"" +
            CountDigits(count) + "\",\"tpl\":'" + FakeResultMarkup(catalog.baseUrl(), "\"") +
            "'};\n</script>\n</head>\n<body>\n<div id=\"wrapper\" class=\"wrapper_new\">\n"
            "<div id=\"head\"><form id=\"form\" name=\"f\" action=\"/s\"><input id=\"kw\" "
            "name=\"wd\" value=\"" +
            keywordHtml +
            "\"></form></div>\n<div id=\"container\" class=\"sam_newgrid\">\n"
            "<div class=\"tag-scroll_3EMBO\"><div class=\"hint_PIwZX c_font_2AD7M\">"
            "<span class=\"hint_PIwZX c_font_2AD7M\">百度为您" +
            count + "</span></div></div>\n<div id=\"content_left\">\n";
    const std::vector<ExpectedEntry> shown = results.entriesAt(offset);
    const auto entries = static_cast<int>(shown.size());
    // The leading card and related searches come only when the page has entries, so an empty page
    // holds the hint and, if the keyword has results, the pager.
    if (entries > 0) {
        AppendCard(html, catalog, offset + 1, "http://nourl.ubs.baidu.com/51247",
                   keywordHtml + "_百度百科");
    }
    for (int i = 0; i < entries; ++i) {
        // Entries are numbered from offset + 2, after the leading card's offset + 1, and the
        // second card takes offset + 20: with offset 10 the card is 11 and entries start at 12.
        AppendEntry(html, catalog, shown[static_cast<std::size_t>(i)], clean, offset + i + 2);
        if (i == 4) {
            AppendCard(html, catalog, offset + 20, "http://3108.lightapp.baidu.com/" + keywordHtml,
                       keywordHtml + "_视频大全");
        }
        // Pushed after the card that follows the fifth entry, so that entry's end includes the
        // card.
        page.entryEnds.push_back(html.size());
    }
    if (entries > 0) {
        html +=
            "<div class=\"result-molecule  new-pmd\" tpl=\"app/rs\" data-cost={\"renderCost\":"
            "2}><div class=\"c-container\"><h3><a href=\"/s?wd=" +
            keywordHtml + "\">相关搜索</a></h3></div></div>\n";
    }
    html += "</div>\n";
    if (catalog.resultCount(keyword) > 0) {
        AppendPager(html, results, offset);
    }
    html +=
        "<div id=\"foot\"><span id=\"help\"><a href=\"/\" target=\"_blank\">帮助</a></span>"
        "<span>&copy;Tavrinel 模拟搜索</span></div>\n</div>\n</div>\n</body>\n</html>\n";
    return page;
}

}  // namespace tavrinel::sim
