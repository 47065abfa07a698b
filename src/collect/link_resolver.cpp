#include "collect/link_resolver.h"

#include <string>

#include "collect/result_row.h"
#include "net/http_request_client.h"
#include "text/between_markers.h"

namespace tavrinel::collect {

text::Text LinkResolver::extractTitle(std::string_view entry) {
    return text::BetweenMarkers(entry, "\"", "\"");
}

text::Text LinkResolver::extractRedirectLink(std::string_view entry) {
    return text::BetweenMarkers(entry, "url\":\"", "\"");
}

text::Text LinkResolver::extractLandingUrl(std::string_view responseHeaders) {
    return text::BetweenMarkers(responseHeaders, "Location: ", "\r\n");
}

text::Text LinkResolver::extractDomain(std::string_view landingUrl) {
    return text::BetweenMarkers(landingUrl, "//", "/");
}

net::HttpRequestOptions LinkResolver::linkRequestOptions() {
    net::HttpRequestOptions options;
    options.noRedirect = true;  // the redirecting server's own answer carries the landing URL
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
    const int count = results_.rowCount();
    const int row = results_.appendRow(std::to_string(count + 1));

    net::HttpRequestOptions options = linkRequestOptions();
    net::HttpRequestClient::request(extractRedirectLink(entry), options);
    FillRow(results_, row, rowFromAnswer(entry, options.responseHeaders));
}

}  // namespace tavrinel::collect
