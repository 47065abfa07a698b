#include "run/current_result_resolver.h"

#include <algorithm>

#include "net/concurrent_requests.h"
#include "net/http_request_client.h"
#include "net/page_fetcher.h"
#include "serp/landing_address.h"
#include "serp/url_host.h"
#include "text/charset_converter.h"

namespace tavrinel::run {
namespace {

// A header value cannot carry a line break; one in a page-given text would smuggle a header in.
bool FitsOneHeaderLine(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

net::HttpRequestOptions LinkRequestOptions(const LinkRequestStyle& style) {
    net::HttpRequestOptions options;
    options.noRedirect = true;
    options.checkCertificates = true;
    // The User-Agent claims a browser: so does the handshake, unless it names a phone's, which
    // a desktop handshake would give away.
    options.browserHandshake = !net::ClaimsMobileBrowser(style.userAgent);
    if (FitsOneHeaderLine(style.userAgent)) {
        options.extraHeaders = "User-Agent: " + style.userAgent;
    }
    if (!style.referer.empty() && FitsOneHeaderLine(style.referer)) {
        options.extraHeaders += "\r\nReferer: " + style.referer;
    }
    options.extraHeaders += "\r\nAccept-Language: zh-CN,zh;q=0.9";
    options.identity = style.identity;
    return options;
}

// The landing address an answer gives: its Location, or when the link answered with a page of
// its own, the address that page sends its visitor on to.
text::Text LandingAddressOf(const net::HttpRequestOptions& answered, std::string_view body) {
    text::Text landing = CurrentResultResolver::locationIn(answered.responseHeaders);
    if (landing.empty() && answered.status == 200) {
        landing = text::Utf8ToSystem(serp::LandingAddressInPage(body));
    }
    return landing;
}

text::Text AskRedirectLink(const std::string& link, const LinkRequestStyle& style) {
    net::HttpRequestOptions options = LinkRequestOptions(style);
    const net::FetchResult answer = net::HttpRequestClient::requestWithOutcome(link, options);
    return LandingAddressOf(options, answer.body);
}

ResultRow RowOf(const serp::CurrentResult& result, text::Text landingUrl) {
    ResultRow row;
    row.title = result.title;
    row.landingUrl = std::move(landingUrl);
    row.domain = serp::HostWithPort(row.landingUrl);
    return row;
}

}  // namespace

text::Text CurrentResultResolver::locationIn(std::string_view responseHeaders) {
    constexpr std::string_view kName = "location";
    constexpr std::string_view kLineEnd = "\r\n";
    constexpr std::string_view kBlanks = " \t";
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t start = 0, end = 0; start < responseHeaders.size(); start = end + 2) {
        end = responseHeaders.find(kLineEnd, start);
        if (end == std::string_view::npos) {
            return {};  // a line without its CR LF is no complete header line
        }
        const std::string_view line = responseHeaders.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != kName.size() ||
            !std::equal(kName.begin(), kName.end(), line.begin(),
                        [&](char wanted, char given) { return wanted == lower(given); })) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));
        value = value.substr(0, value.find_last_not_of(kBlanks) + 1);
        text::Text landing(value);
        std::replace_if(
            landing.begin(), landing.end(),
            [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
        return landing;
    }
    return {};
}

void CurrentResultResolver::resolve(const serp::CurrentResult& result) {
    const int row = rows_.beginRow(result.title, result.redirectLink);
    text::Text landing = result.landingUrl;
    if (landing.empty()) {
        WaitForTurn(pacer_, interrupt_);
        landing = AskRedirectLink(result.redirectLink, style_);
    }
    rows_.fillRow(row, RowOf(result, std::move(landing)));
}

void CurrentResultResolver::resolveAll(const std::vector<serp::CurrentResult>& results,
                                       int parallel, PacerTurns& turns) {
    std::vector<int> rows;
    rows.reserve(results.size());
    for (std::size_t k = 0; k < results.size(); ++k) {
        rows.push_back(rows_.beginRow(results[k].title, results[k].redirectLink));
    }
    std::vector<net::ConcurrentRequest> requests;
    std::vector<std::size_t> asked;  // the result of each request
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (results[k].landingUrl.empty()) {
            requests.push_back({results[k].redirectLink, LinkRequestOptions(style_), {}});
            asked.push_back(k);
        } else {
            rows_.fillRow(rows[k], RowOf(results[k], results[k].landingUrl));
        }
    }
    net::StartGate gate;
    gate.delayBeforeNext = [&turns] { return turns.tryStart(); };
    net::ConcurrentRequests::run(requests, parallel, gate, [&](std::size_t index) {
        const std::size_t k = asked[index];
        net::ConcurrentRequest& answered = requests[index];
        rows_.fillRow(rows[k],
                      RowOf(results[k], LandingAddressOf(answered.options, answered.result.body)));
        answered.result.body = {};
    });
}

}  // namespace tavrinel::run
