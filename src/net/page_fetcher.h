#pragma once

#include <string>
#include <string_view>

#include "net/fetch_limits.h"
#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::net {

class Identity;

// A User-Agent of a current desktop browser, for requests that should look like one. Browser-like
// requests present a desktop Chrome's TLS handshake with it: whoever picks another User-Agent for
// them picks a desktop Chrome's, never a phone's or a tablet's (see ClaimsMobileBrowser).
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";

// How a page request presents itself. The default is the old browser of PageFetcher::fetch.
struct PageRequestStyle {
    // A desktop Chrome's navigation: HTTP/2 where the server offers it (else HTTP/1.1), its TLS
    // handshake as far as OpenSSL can shape it, kBrowserUserAgent, its header lines in its
    // order with "Accept-Language: zh-CN,zh;q=0.9", and compressed bodies accepted (and
    // decoded before they are returned). A User-Agent that ClaimsMobileBrowser keeps the
    // default handshake, since a desktop one would give the claim away.
    bool browserLike = false;
    // Replaces the style's User-Agent when not empty.
    std::string userAgent;
    // Sent as the Referer when not empty (browser-like requests only).
    std::string referer;
};

// Whether a User-Agent claims a browser of a phone or tablet ("Mobile", "Android", "iPhone",
// "iPad" and the like, ASCII case ignored).
bool ClaimsMobileBrowser(std::string_view userAgent);

// Reads the body behind a URL with one plain GET, as a browser of old would: request line
// version HTTP/1.0, the User-Agent "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
// "Accept: */*", no Referer, no Accept-Language. The URL is sent in canonical form (dot segments
// resolved, fragment dropped) without any percent-encoding added. Redirects are followed, the
// server's certificate is checked, the status code is not examined (an error page's body comes
// back like any other) and no proxy is used, not even one named in the environment.
//
// All fetches of the process share one cookie store: cookies a response sets go with later
// fetches of any thread; they live as long as the process.
//
// Blocks the calling thread; safe to call from several threads at once. Never throws.
class PageFetcher {
  public:
    // The body of the final response within the default FetchLimits; empty when nothing could
    // be received: an empty URL (no request is made), a URL PrepareFetchUrl refuses, a host that
    // cannot be reached, a certificate that does not check out, more redirects than allowed.
    // A transfer that breaks off in the middle of the body, stalls or runs over its time gives
    // the bytes received until then; a body larger than maxBodyBytes gives its first
    // maxBodyBytes bytes.
    static text::ByteBuffer fetch(std::string_view url);

    // The same within the given limits.
    static text::ByteBuffer fetch(std::string_view url, const FetchLimits& limits);

    // The same body, with what happened to the transfer: curl's code and message (a URL refused
    // before sending gives curl's "malformed URL" code), the last status, the URL the redirects
    // led to, and the limit that cut it short.
    static FetchResult fetchWithOutcome(std::string_view url, const FetchLimits& limits = {});

    // The same, presented as style says; the default style makes exactly fetchWithOutcome's
    // request. With an identity, through its route and with its cookie jar instead of the
    // process's proxy and shared store.
    static FetchResult fetchStyled(std::string_view url, const PageRequestStyle& style,
                                   const FetchLimits& limits = {},
                                   const Identity* identity = nullptr);

    // Whether the shared cookie store holds a cookie for host (a name without port; domain
    // cookies of a parent domain count).
    static bool holdsCookieFor(std::string_view host);
};

}  // namespace tavrinel::net
