#include "serp/classic_dialect.h"

#include <string_view>

#include "serp/page_cause.h"
#include "serp/results_page_parser.h"
#include "serp/verification_check.h"

namespace tavrinel::serp {
namespace {

bool Holds(std::string_view bytes, std::string_view marker) {
    return bytes.find(marker) != std::string_view::npos;
}

// What the engine's own pages say of themselves, found by fixed markers in the bytes as they
// came: this reading never parses HTML. The engine writes these pages in UTF-8.
CurrentPage SignalsOf(std::string_view body) {
    CurrentPage signals;
    const std::size_t titleStart = body.find("<title>");
    const std::string_view title =
        titleStart == std::string_view::npos
            ? std::string_view()
            : body.substr(titleStart, body.find("</title>", titleStart) - titleStart);
    signals.looksLikeVerification = Holds(title, "百度安全验证") || Holds(title, "登录百度账号") ||
                                    Holds(body, "网络不给力，请稍后重试") ||
                                    Holds(body, "mkdjump") ||
                                    Holds(body, "wappass.baidu.com/static/captcha");
    signals.saysNoResults = Holds(body, "抱歉，未找到相关结果") ||
                            Holds(body, "很抱歉，没有找到与") || Holds(body, "content_none");
    // A page in today's layout has results, just none this reading can take.
    signals.organicContainers = Holds(body, "c-container") ? 1 : 0;
    return signals;
}

}  // namespace

net::PageRequestStyle ClassicDialect::pageStyle(const std::string& userAgent,
                                                const text::Text& /*referer*/) const {
    net::PageRequestStyle style;
    style.userAgent = userAgent;
    return style;
}

bool ClassicDialect::isVerification(const net::FetchResult& fetched) const {
    return IsVerificationPage(fetched.outcome.finalUrl,
                              SignalsOf({fetched.body.data(), fetched.body.size()}));
}

ReadPage ClassicDialect::read(std::string_view requestedUrl,
                              const net::FetchResult& fetched) const {
    ReadPage page;
    const text::Text text = PageText(fetched.body);
    ResultsPageParser::extractEntries(text, page.entries);
    page.resultCount = ResultsPageParser::extractResultCount(text);
    const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(text);
    if (next.linkCount != 0) {
        page.nextLink = next.link;
        page.nextNumber = ResultsPageParser::pageNumberOf(next.link);
        return page;
    }
    // A page that leads nowhere is named for the front ends; the message stays the legacy one.
    page.cause = DecidePageCause(requestedUrl, fetched.outcome,
                                 SignalsOf({fetched.body.data(), fetched.body.size()}),
                                 !page.entries.empty());
    if (page.cause.cause == EndCause::kNone) {
        page.cause = {EndCause::kNoPagerLink, "a page with results but no pager link"};
    }
    return page;
}

std::int32_t ClassicDialect::pageNumberOf(std::string_view url) const {
    return ResultsPageParser::pageNumberOf(url);
}

}  // namespace tavrinel::serp
