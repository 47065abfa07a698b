#include "run/link_resolver.h"

#include <algorithm>
#include <string>

#include "net/http_request_client.h"
#include "run/result_row.h"
#include "text/between_markers.h"

namespace tavrinel::run {

text::Text LinkResolver::extractTitle(std::string_view entry) {
    return text::BetweenMarkers(entry, "\"", "\"");
}

text::Text LinkResolver::extractRedirectLink(std::string_view entry) {
    return text::BetweenMarkers(entry, "url\":\"", "\"");
}

text::Text LinkResolver::extractLandingUrl(std::string_view responseHeaders) {
    constexpr std::string_view kName = "Location: ";
    constexpr std::string_view kLineEnd = "\r\n";
    std::size_t start = 0;
    while (start < responseHeaders.size()) {
        const std::size_t end = responseHeaders.find(kLineEnd, start);
        if (end == std::string_view::npos) {
            return {};  // a line without its CR LF is no complete header line
        }
        const std::string_view line = responseHeaders.substr(start, end - start);
        if (line.starts_with(kName)) {
            text::Text value(line.substr(kName.size()));
            std::replace_if(
                value.begin(), value.end(),
                [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
            return value;
        }
        start = end + kLineEnd.size();
    }
    return {};
}

text::Text LinkResolver::extractDomain(std::string_view landingUrl) {
    return text::BetweenMarkers(landingUrl, "//", "/");
}

net::HttpRequestOptions LinkResolver::linkRequestOptions() const {
    net::HttpRequestOptions options;
    options.noRedirect = true;   // the redirecting server's own answer carries the landing URL
    options.headersOnly = true;  // the body is never read: a slow one must not hold the run
    options.timeoutSeconds = timeoutSeconds_;
    options.identity = identity_;
    // A new object for this entry alone, bounded by the run's limits.
    options.requestObject = net::RequestObject::create();
    if (options.requestObject) {
        options.requestObject->setLimits(limits_);
    }
    return options;
}

ResultRow LinkResolver::rowFromAnswer(std::string_view entry, std::string_view responseHeaders) {
    ResultRow filled;
    filled.title = extractTitle(entry);
    filled.landingUrl = extractLandingUrl(responseHeaders);
    filled.domain = extractDomain(filled.landingUrl);
    return filled;
}

void LinkResolver::resolve(std::string_view entry) {
    const text::Text link = extractRedirectLink(entry);
    const int row = rows_.beginRow(extractTitle(entry), link);

    net::HttpRequestOptions options = linkRequestOptions();
    if (!link.empty()) {
        WaitForTurn(pacer_, interrupt_);
    }
    net::HttpRequestClient::request(link, options);
    rows_.fillRow(row, rowFromAnswer(entry, options.responseHeaders));
}

}  // namespace tavrinel::run
