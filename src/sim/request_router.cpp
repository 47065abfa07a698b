/*
 * Turns each recorded request into a Reply by its path. /s builds a result page, /link answers a
 * result's redirect token, the captcha path and / give fixed pages, and anything else gets 404.
 * For /s, the keyword's plan can first pick a fixed reply. Other plans render the filtered, capped
 * results in the chosen layout, with status and delivery set by mode. ResponseHead then writes the
 * status line and headers, always adding Content-Length and Connection: close.
 */
#include "sim/request_router.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "sim/current_result_page.h"
#include "sim/digits.h"
#include "sim/result_page.h"

namespace tavrinel::sim {
namespace {

constexpr std::string_view kHtmlType = "text/html;charset=utf-8";

// The largest page offset the simulator serves, far beyond any result count it allows.
constexpr int kMaxOffset = 2 * kMaxResultCount;

Reply HtmlReply(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.headers.emplace_back("Content-Type", kHtmlType);
    reply.body = std::move(body);
    return reply;
}

// The "&pn=" value of a result page request: plain decimal digits, anything else counts as 0.
int PageOffset(const RecordedRequest& request) {
    // A pager link followed with its "&amp;" left unexpanded arrives with a parameter named
    // "amp;pn", so that name is read as a fallback.
    std::optional<std::string> value = QueryParameter(request.target, "pn");
    if (!value) {
        value = QueryParameter(request.target, "amp;pn");
    }
    // Values over nine digits are rejected before parsing, and values past kMaxOffset become 0,
    // not clamped. "pn=30" gives 30, while "pn=-10" or "pn=3a" give 0.
    if (!value || value->size() > 9) {
        return 0;
    }
    const std::optional<unsigned> offset = ParseDigits<unsigned>(*value);
    return offset && *offset <= static_cast<unsigned>(kMaxOffset) ? static_cast<int>(*offset) : 0;
}

constexpr std::string_view kCaptchaPath = "/static/captcha/tuxing_v2.html";

// The engine's page for a search that found nothing.
std::string NoResultsPage(std::string_view keyword) {
    // The title uses cleanKeyword's form of the keyword, not the raw text.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
           ResultCatalog::cleanKeyword(keyword) +
           "_百度搜索</title></head><body><div id=\"content_left\"><div id=\"content_none\">"
           "<div class=\"nors\"><p>抱歉，未找到相关结果。</p></div></div></div></body></html>\n";
}

Reply ResultPageReply(const ResultCatalog& catalog, const RecordedRequest& request,
                      PageLayout layout, int cap) {
    SearchQuery query = SearchQuery::FromRequest(request);
    const std::string keyword = query.keyword;
    // The plan is looked up by keyword, which has any site word removed, so a site filter keeps
    // the keyword's mode.
    const KeywordPlan plan = catalog.planFor(keyword);
    switch (plan.mode) {
        case SearchMode::kVerification:
            return HtmlReply(200, VerificationPage());
        case SearchMode::kCaptchaRedirect: {
            Reply reply = HtmlReply(302, "<html><body>302 Found</body></html>\n");
            // Inserting at begin puts Location ahead of Content-Type in the head.
            reply.headers.emplace(
                reply.headers.begin(), "Location",
                catalog.baseUrl() + std::string(kCaptchaPath) + "?ak=sim&backurl=%2Fs");
            return reply;
        }
        case SearchMode::kNoResults:
            return HtmlReply(200, NoResultsPage(keyword));
        case SearchMode::kCardsOnly:
            return HtmlReply(200, CardsOnlyResultPage(catalog, keyword));
        case SearchMode::kServerError:
            return HtmlReply(500, "<html><body><h1>500 Internal Server Error</h1></body></html>\n");
        default:
            break;
    }
    const QueryResults results(catalog, std::move(query), cap);
    // Checking the unfiltered count separates an emptied search from a keyword with no results.
    // The latter is not caught here and goes on to render.
    if (results.total() == 0 && results.catalog().resultCount(keyword) > 0) {
        return HtmlReply(200, NoResultsPage(keyword));  // a filter leaves nothing
    }
    // A requested offset past the cap is first moved to the cap's last page.
    int offset = results.servedOffset(PageOffset(request));
    // At 10 a page, pn=50 is served as offset 20.
    if (plan.mode == SearchMode::kRepeatingPages) {
        // past the third page, the third again
        offset = std::min(offset, 2 * results.perPage());
    }
    RenderedPage page = layout == PageLayout::kCurrent ? RenderCurrentResultPage(results, offset)
                                                       : RenderResultPage(results, offset);
    // kNotFound still sends the full result page, only with status 404.
    Reply reply = HtmlReply(plan.mode == SearchMode::kNotFound ? 404 : 200, std::move(page.html));
    if (plan.mode == SearchMode::kBrokenBody) {
        reply.delivery = Reply::Delivery::kBreakMidBody;
        // entriesBeforeBreak picks how many of the page's entries to send whole, and the cut falls
        // at the end byte of the last of them. When it gives zero, the cut falls at half the body.
        const int sent = ResultCatalog::entriesBeforeBreak(static_cast<int>(page.entryEnds.size()));
        reply.bytesBeforeBreak =
            sent > 0 ? page.entryEnds[static_cast<std::size_t>(sent) - 1] : reply.body.size() / 2;
    }
    return reply;
}

Reply LinkReply(const RecordedRequest& request) {
    // A missing url parameter is passed on as an empty token.
    const std::string token = QueryParameter(request.target, "url").value_or("");
    const std::optional<LinkTarget> target = ResultCatalog::targetOfToken(token);
    if (!target) {
        return HtmlReply(404, "<html><body><h1>404 Not Found</h1></body></html>\n");
    }
    switch (target->answer) {
        case LinkAnswer::kPlainPage:
            return HtmlReply(200,
                             "<html><head><title>页面</title></head>"
                             "<body><p>这里没有跳转。</p></body></html>\n");
        case LinkAnswer::kScriptPage:
            // The landing address appears twice, in a location.replace call and in a noscript meta
            // refresh.
            return HtmlReply(200, "<html><head><script>window.location.replace(\"" +
                                      target->landingUrl +
                                      "\")</script><noscript><meta http-equiv=\"refresh\" "
                                      "content=\"0;URL='" +
                                      target->landingUrl + "'\"></noscript></head></html>\n");
        case LinkAnswer::kNoAnswer: {
            // Only the delivery is set; status, headers and body keep their defaults.
            Reply reply;
            reply.delivery = Reply::Delivery::kNoAnswer;
            return reply;
        }
        // A redirect leaves the switch and gets the 302 reply below.
        case LinkAnswer::kRedirect:
            break;
    }
    Reply reply = HtmlReply(302,
                            "<html><head><title>302 Found</title></head><body><center>"
                            "<h1>302 Found</h1></center></body></html>\n");
    reply.headers.emplace(reply.headers.begin(), "Location", target->landingUrl);
    return reply;
}

// Any status not listed gets "Unknown" as its reason phrase.
std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        default:
            return "Unknown";
    }
}

}  // namespace

Reply RouteRequest(const ResultCatalog& catalog, const RecordedRequest& request, PageLayout layout,
                   int cap) {
    // Only the path picks the route, so targets with queries or in absolute form reach the same
    // handlers.
    const std::string_view path = TargetPath(request.target);
    if (path == "/s") {
        return ResultPageReply(catalog, request, layout, cap);
    }
    if (path == "/link") {
        return LinkReply(request);
    }
    if (path == kCaptchaPath) {
        return HtmlReply(200, VerificationPage());
    }
    if (path == "/") {
        return HtmlReply(200,
                         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                         "<title>百度一下，你就知道</title></head><body>"
                         "<form action=\"/s\"><input name=\"wd\"><input type=\"hidden\" "
                         "name=\"ie\" value=\"utf-8\"><input type=\"submit\" value=\"百度一下\">"
                         "</form></body></html>\n");
    }
    return HtmlReply(404, "<html><body><h1>404 Not Found</h1></body></html>\n");
}

std::string ResponseHead(const Reply& reply) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " ";
    head += ReasonPhrase(reply.status);
    // Every head names the server before the reply's own headers.
    head += "\r\nServer: tavrinel-sim\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    // The length comes from the whole body, so a kBreakMidBody reply still announces its full
    // size.
    head +=
        "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    return head;
}

}  // namespace tavrinel::sim
