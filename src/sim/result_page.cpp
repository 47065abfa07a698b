/*
 * Builds the HTML of a simulated result page, and the fixed verification page, as plain strings.
 * RenderResultPage writes the head with the cleaned and escaped keyword and the catalog's
 * result-count phrase, then one block per entry from QueryResults::entriesAt, then a pager only
 * when the catalog reports results, then the footer. After each entry block it records the HTML
 * length in entryEnds, which lets a page be cut right after that entry. The keyword overload wraps
 * the keyword in a QueryResults and delegates to the query overload.
 */
#include "sim/result_page.h"

#include <algorithm>

#include "sim/html_escape.h"

namespace tavrinel::sim {
namespace {

// The title as the heading shows it: the written title with its JSON escapes undone and its
// quotes as HTML entities (a bare quote there would let a title forge an entry marker).
std::string ShownTitle(std::string_view writtenTitle) {
    // Walks the written title once: a backslash followed by another character is dropped and that
    // character kept, so `a\"b` becomes `a&quot;b` and `a\\b` becomes `a\b`; a lone backslash at
    // the very end is kept.
    std::string shown;
    for (std::size_t i = 0; i < writtenTitle.size(); ++i) {
        if (writtenTitle[i] == '\\' && i + 1 < writtenTitle.size()) {
            ++i;
        }
        // Any quote left after unescaping becomes an entity, so the heading never holds a bare
        // double quote.
        if (writtenTitle[i] == '"') {
            shown += "&quot;";
        } else {
            shown.push_back(writtenTitle[i]);
        }
    }
    return shown;
}

void AppendEntry(std::string& html, const ExpectedEntry& entry, std::string_view keywordHtml) {
    // Entry numbers shown in the page are 1-based: the entry at index 0 gets id "1" and tools id
    // "tools_1".
    const std::string number = std::to_string(entry.index + 1);
    // The heading uses ShownTitle, but data-tools carries writtenTitle as is inside a
    // single-quoted attribute, so a collector reading the "title" field sees the escapes exactly
    // as ExpectedEntry::writtenTitle has them.
    html +=
        "<div class=\"result c-container \" id=\"" + number +
        "\" srcid=\"1599\" tpl=\"se_com_default\" data-click=\"{'rsv_bdr':'0' }\">"
        "<h3 class=\"t\"><a\n        href = \"" +
        entry.redirectLink + "\"\n        target=\"_blank\">" + ShownTitle(entry.writtenTitle) +
        "</a></h3><div class=\"c-abstract\">" + std::string(keywordHtml) + "的相关内容示例，第" +
        number + "条结果的摘要……</div><div class=\"f13\"><a target=\"_blank\" href=\"" +
        entry.redirectLink + "\" class=\"c-showurl\" style=\"text-decoration:none;\">" +
        entry.domain + "/&nbsp;</a><div class=\"c-tools\" id=\"tools_" + number +
        "\" data-tools='{\"title\":\"" + entry.writtenTitle + "\",\"url\":\"" + entry.redirectLink +
        "\"}'><a class=\"c-tip-icon\"><i class=\"c-icon "
        "c-icon-triangle-down-g\"></i></a></div></div></div>\n";
}

void AppendPageLink(std::string& html, const std::string& link, int pageNumber) {
    // Even page numbers get the extra " fkd" class. Each page link ends in "</span></a>", which is
    // the end the pager marker matches.
    html += "<a href=\"" + link + "\"><span class=\"fk" + (pageNumber % 2 == 0 ? " fkd" : "") +
            "\"><i class=\"c-icon c-icon-bear-pn\"></i></span><span class=\"pc\">" +
            std::to_string(pageNumber) + "</span></a>";
}

void AppendPager(std::string& html, const QueryResults& results, int offset) {
    // Page number n links to offset (n - 1) * perPage; with perPage 10, page 3 links to offset 20.
    const auto [current, first, last] = results.pagerWindow(offset);
    const int perPage = results.perPage();
    html += "<div id=\"page\" >\n<div class=\"page-inner\">";
    // The previous-page link goes to the page before current: on page 3 with perPage 10, that is
    // offset (3 - 2) * 10 = 10.
    if (current > 1) {
        html += "<a href=\"" + results.pagerLink((current - 2) * perPage, -1) +
                "\" class=\"n\">&lt;上一页</a>";
    }
    for (int number = first; number <= last; ++number) {
        // The current page is written as <strong> rather than a link, so it ends without
        // "</span></a>".
        if (number == current) {
            html +=
                "<strong><span class=\"fk fk_cur\"><i class=\"c-icon c-icon-bear-p\"></i></span>"
                "<span class=\"pc\">" +
                std::to_string(number) + "</span></strong>";
        } else {
            AppendPageLink(html, results.pagerLink((number - 1) * perPage), number);
        }
    }
    // The next link's offset comes from nextOffset rather than current * perPage, so a query whose
    // pages skip offsets gets the skipped-to address; on the last page no next link is written.
    if (const auto next = results.nextOffset(offset)) {
        html += "<a href=\"" + results.pagerLink(*next, 1) + "\" class=\"n\">下一页 &gt;</a>";
    }
    html += "\n</div>\n</div>\n";
}

}  // namespace

RenderedPage RenderResultPage(const ResultCatalog& catalog, std::string_view keyword, int offset) {
    return RenderResultPage(QueryResults(catalog, SearchQuery::OfKeyword(keyword)), offset);
}

RenderedPage RenderResultPage(const QueryResults& results, int offset) {
    const ResultCatalog& catalog = results.catalog();
    const std::string& keyword = results.keyword();
    // The same cleaned and HTML-escaped keyword fills the title, the search box value and every
    // entry's abstract.
    const std::string keywordHtml = HtmlEscape(ResultCatalog::cleanKeyword(keyword));
    RenderedPage page;
    std::string& html = page.html;
    html +=
        "<!DOCTYPE html>\n<html>\n<head>\n"
        "<meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\">\n<title>" +
        keywordHtml +
        "_百度搜索</title>\n</head>\n<body>\n<div id=\"wrapper\">\n"
        "<div id=\"head\"><form name=\"f\" id=\"form\" action=\"/s\"><input type=\"text\" "
        "name=\"wd\" id=\"kw\" value=\"" +
        keywordHtml +
        "\"></form></div>\n<div id=\"container\">\n"
        "<div class=\"head_nums_cont_outer OP_LOG\"><div class=\"head_nums_cont_inner\">"
        "<div class=\"nums\">百度为您" +
        catalog.resultCountText(keyword) + "</div></div></div>\n<div id=\"content_left\">\n";
    for (const ExpectedEntry& entry : results.entriesAt(offset)) {
        AppendEntry(html, entry, keywordHtml);
        // Stores the byte length just past this entry's block; a reply can send html.substr(0,
        // entryEnds[k]) to break off after entry k.
        page.entryEnds.push_back(html.size());
    }
    html += "</div>\n";
    // The pager depends on the catalog's total for the keyword, not on how many entries this
    // offset holds, so a past-the-end page of a search with results still gets a pager.
    if (catalog.resultCount(keyword) > 0) {
        AppendPager(html, results, offset);
    }
    html +=
        "<div id=\"foot\"><span id=\"help\"><a href=\"/\" target=\"_blank\">帮助</a></span>"
        "<span>&copy;Tavrinel 模拟搜索</span></div>\n</div>\n</div>\n</body>\n</html>\n";
    return page;
}

// The returned page has no "nums" block, no entry and no pager.
std::string VerificationPage() {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n    <meta charset=\"utf-8\">\n"
           "    <title>百度安全验证</title>\n"
           "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
           "</head>\n<body>\n    <div class=\"timeout hide\">\n"
           "        <div class=\"timeout-img\"></div>\n"
           "        <div class=\"timeout-title\">网络不给力，请稍后重试</div>\n"
           "        <button type=\"button\" class=\"timeout-button\">返回首页</button>\n"
           "    </div>\n    <div class=\"timeout-feedback hide\">\n"
           "        <div class=\"timeout-feedback-icon\"></div>\n"
           "        <p class=\"timeout-feedback-title\">问题反馈</p>\n    </div>\n"
           "</body>\n</html>\n";
}

}  // namespace tavrinel::sim
