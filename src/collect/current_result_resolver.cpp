/*
 * Fills one results-list row per current result, numbered after the rows already there. The
 * landing URL is the one the result carries, or else it is asked from the redirect link without
 * following it, after the pacer's wait. The address is read from the answer's headers or, on a 200
 * answer, from its body. The row's domain is that address's host with port.
 */
#include "collect/current_result_resolver.h"

#include "collect/landing_address.h"
#include "collect/link_resolver.h"
#include "collect/url_host.h"
#include "net/http_request_client.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {
namespace {

// A header value cannot carry a line break; one in a page-given text would smuggle a header in.
bool FitsOneHeaderLine(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

text::Text AskRedirectLink(const std::string& link, const LinkRequestStyle& style) {
    net::HttpRequestOptions options;
    options.noRedirect = true;
    options.checkCertificates = true;
    if (FitsOneHeaderLine(style.userAgent)) {
        options.extraHeaders = "User-Agent: " + style.userAgent;
    }
    if (!style.referer.empty() && FitsOneHeaderLine(style.referer)) {
        options.extraHeaders += "\r\nReferer: " + style.referer;
    }
    options.extraHeaders += "\r\nAccept-Language: zh-CN,zh;q=0.9";
    const net::FetchResult answer = net::HttpRequestClient::requestWithOutcome(link, options);
    // The headers come from the options the request just filled.
    text::Text landing = LinkResolver::extractLandingUrl(options.responseHeaders);
    // The body is searched only when the headers gave no address and the status is 200; any other
    // answer leaves the landing empty.
    if (landing.empty() && options.status == 200) {
        landing = text::Utf8ToSystem(LandingAddressInPage(answer.body));
    }
    return landing;
}

}  // namespace

void CurrentResultResolver::resolve(const CurrentResult& result) {
    const int count = results_.rowCount();
    // Numbers start at 1: with 3 rows already, the new row is numbered 4.
    const int row = results_.appendRow(std::to_string(count + 1));
    ResultRow filled;
    filled.title = result.title;
    if (result.landingUrl.empty()) {
        // Only a network request waits its turn; a result with a known landing URL sends nothing.
        WaitForTurn(pacer_, interrupt_);
        filled.landingUrl = AskRedirectLink(result.redirectLink, style_);
    } else {
        filled.landingUrl = result.landingUrl;
    }
    filled.domain = HostWithPort(filled.landingUrl);
    FillRow(results_, row, filled);
}

}  // namespace tavrinel::collect
