/*
 * Turns one result entry into a row of the results list by slicing text between fixed markers. The
 * title and redirect link come from the entry, the landing URL from the Location header of the
 * redirect's response, and the domain from that URL. resolve appends the row before any request,
 * so its Id is fixed first; the other cells are then filled in one FillRow call.
 */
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

void LinkResolver::resolve(std::string_view entry) {
    const int count = results_.rowCount();
    // Ids count from 1: a list holding 3 rows gives the new row the Id "4".
    const int row = results_.appendRow(std::to_string(count + 1));

    ResultRow filled;
    filled.title = extractTitle(entry);
    const text::Text link = extractRedirectLink(entry);
    net::HttpRequestOptions options;
    options.noRedirect = true;  // the redirecting server's own answer carries the landing URL
    if (!link.empty()) {
        WaitForTurn(pacer_, interrupt_);
    }
    net::HttpRequestClient::request(link, options);
    filled.landingUrl = extractLandingUrl(options.responseHeaders);
    filled.domain = extractDomain(filled.landingUrl);
    FillRow(results_, row, filled);
}

}  // namespace tavrinel::collect
