#pragma once

#include <atomic>
#include <string_view>

#include <cstdint>

#include "net/fetch_limits.h"
#include "net/http_request_options.h"
#include "run/request_pacer.h"
#include "run/result_row.h"
#include "run/row_sink.h"
#include "text/text_types.h"

namespace tavrinel::run {

// Turns one result entry into one row of the results list: Id, title, the landing URL read from
// the "Location: " header of the entry's redirect link (requested once, redirects off), and the
// landing URL's domain. The landing page itself is never requested.
class LinkResolver {
  public:
    explicit LinkResolver(RowSink& rows) : rows_(rows) {}
    // With the bounds of each link request: transfer limits and the client's timeoutSeconds.
    LinkResolver(RowSink& rows, const net::FetchLimits& limits, std::int32_t timeoutSeconds)
        : rows_(rows), limits_(limits), timeoutSeconds_(timeoutSeconds) {}

    // Each redirect link request waits its turn with pacer first; once interrupt is set the
    // links of the page are still asked for, without waiting, so the page ends whole.
    void setPacer(RequestPacer* pacer, const std::atomic<bool>* interrupt) {
        pacer_ = pacer;
        interrupt_ = interrupt;
    }
    // The identity whose route the link requests take; null: the process's.
    void setIdentity(const net::Identity* identity) { identity_ = identity; }

    // Appends a row with the next Id, requests the entry's redirect link, fills the row's other
    // cells and tells the list the row is complete. The request ends as soon as the response's
    // headers are in: the body is neither read nor waited for. Failures leave cells empty;
    // nothing is reported.
    void resolve(std::string_view entry);

    // The options of an entry's link request: redirects off, headers only, this resolver's
    // time-out, and a new request object of its own bounded by this resolver's limits.
    net::HttpRequestOptions linkRequestOptions() const;
    // The cells resolve() fills for an entry, given the response headers of its link request
    // (the Id is left empty).
    static ResultRow rowFromAnswer(std::string_view entry, std::string_view responseHeaders);

    // The bytes between the entry's first two double quotes: its title, unescaped as written.
    static text::Text extractTitle(std::string_view entry);
    // The bytes after the first "url\":\"" up to the next double quote, used unchanged.
    static text::Text extractRedirectLink(std::string_view entry);
    // The value of the first header line named "Location" in exactly that case, as the line
    // "Location: " and its value up to the CR LF that ends the line. The text is split into
    // lines at CR LF byte pairs, never read as two-byte characters, so a value ending in a high
    // byte cannot swallow the line after it, and a "Location: " inside another header
    // (Content-Location, a Set-Cookie value) is no Location header. A CR, LF or NUL left inside
    // the value becomes a blank. Empty when there is no such line.
    static text::Text extractLandingUrl(std::string_view responseHeaders);
    // The part between the first "//" and the next "/": "http://a.cn:81/x" gives "a.cn:81".
    static text::Text extractDomain(std::string_view landingUrl);

  private:
    RowSink& rows_;
    net::FetchLimits limits_;
    std::int32_t timeoutSeconds_ = 0;
    RequestPacer* pacer_ = nullptr;
    const std::atomic<bool>* interrupt_ = nullptr;
    const net::Identity* identity_ = nullptr;
};

}  // namespace tavrinel::run
