#include "net/page_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "net/browser_handshake.h"
#include "net/cookie_jar.h"
#include "net/curl_handles.h"
#include "net/fetch_url.h"
#include "net/identity.h"
#include "net/network_settings.h"
#include "net/response_collector.h"
#include "net/shared_cookie_store.h"

namespace tavrinel::net {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Statuses whose Location the fetch follows.
bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

long MillisecondsAtLeastOne(std::chrono::milliseconds duration) {
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(duration.count(), 1));
}

// Sets every option of one request; the handle keeps them for the next redirect, where they are
// set again with the new URL and the time left.
bool SetRequestOptions(CURL* handle, const FetchUrl& target, const FetchLimits& limits,
                       std::chrono::milliseconds timeLeft, CURLSH* cookies,
                       const PageRequestStyle& style, const CurlHeaderList& headers,
                       const Route& route) {
    const std::string& proxy = route.proxy;
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, target.url.c_str());
    // The target is given as PrepareFetchUrl made it, so that curl sends exactly that. As curl
    // would also keep it for redirects, they are followed by hand.
    // Through an HTTP proxy a plain-http request names its whole URL on the request line.
    const bool absoluteTarget =
        !proxy.empty() && !proxy.starts_with("socks") && target.url.starts_with("http://");
    const std::string absolute =
        absoluteTarget ? target.url.substr(0, target.url.find('/', 7)) + target.requestTarget
                       : std::string();
    set(CURLOPT_REQUEST_TARGET, absoluteTarget ? absolute.c_str() : target.requestTarget.c_str());
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTPGET, 1L);
    if (style.browserLike) {
        // HTTP/2 where the server offers it, as the browser would; callers read body and status.
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        // Turns decoding on; the Accept-Encoding line itself is among the headers, in order.
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_HTTPHEADER, headers.get());
        if (!ClaimsMobileBrowser(style.userAgent)) {
            ok = ok && UseBrowserHandshake(handle);
        }
    } else {
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        set(CURLOPT_USERAGENT, style.userAgent.empty() ? kUserAgent : style.userAgent.c_str());
    }
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The identity's proxy, else the process-wide one; "" keeps proxies named in the
    // environment out as well.
    set(CURLOPT_PROXY, proxy.c_str());
    const std::string source = route.source.empty() ? std::string() : "host!" + route.source;
    set(CURLOPT_INTERFACE, source.empty() ? nullptr : source.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SHARE, cookies);
    set(CURLOPT_COOKIEFILE, "");  // turns the cookie engine on without reading a file
    set(CURLOPT_CONNECTTIMEOUT_MS,
        MillisecondsAtLeastOne(std::min(limits.connectTimeout, timeLeft)));
    set(CURLOPT_TIMEOUT_MS, MillisecondsAtLeastOne(timeLeft));
    set(CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()));
    return ok;
}

// The outcome of a transfer ended without curl's word on it.
TransferOutcome EndedBefore(CURLcode code, std::string_view message, TransferLimit cutBy) {
    TransferOutcome outcome;
    outcome.curlCode = static_cast<int>(code);
    outcome.curlMessage = message;
    outcome.cutBy = cutBy;
    return outcome;
}

// Chrome's Accept-Encoding, less what this libcurl cannot decode.
std::string AcceptedEncodings() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const int features = info != nullptr ? info->features : 0;
    std::string encodings = "gzip, deflate";
    if ((features & CURL_VERSION_BROTLI) != 0) {
        encodings += ", br";
    }
    if ((features & CURL_VERSION_ZSTD) != 0) {
        encodings += ", zstd";
    }
    return encodings;
}

// The header lines of a browser-like request in the order a desktop Chrome sends them when it
// navigates (Host, and the Cookie that curl adds, aside); empty for the old style.
bool BrowserHeaders(const PageRequestStyle& style, const FetchUrl& target,
                    CurlHeaderList& headers) {
    if (!style.browserLike) {
        return true;
    }
    const std::string_view userAgent =
        style.userAgent.empty() ? kBrowserUserAgent : std::string_view(style.userAgent);
    const char* site = "none";  // typed in, or opened from outside
    if (!style.referer.empty()) {
        site = UrlOrigin(style.referer) == UrlOrigin(target.url) ? "same-origin" : "cross-site";
    }
    return headers.append("Upgrade-Insecure-Requests: 1") &&
           headers.append("User-Agent: " + std::string(userAgent)) &&
           headers.append(
               "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,"
               "image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7") &&
           headers.append(std::string("Sec-Fetch-Site: ") + site) &&
           headers.append("Sec-Fetch-Mode: navigate") && headers.append("Sec-Fetch-User: ?1") &&
           headers.append("Sec-Fetch-Dest: document") &&
           (style.referer.empty() || headers.append("Referer: " + style.referer)) &&
           headers.append("Accept-Encoding: " + AcceptedEncodings()) &&
           headers.append("Accept-Language: zh-CN,zh;q=0.9");
}

FetchResult FetchWithin(std::string_view url, const FetchLimits& limits,
                        const PageRequestStyle& style, const Identity* identity) {
    auto target = PrepareFetchUrl(url);
    if (!target) {
        return {{}, EndedBefore(CURLE_URL_MALFORMAT, "URL refused", TransferLimit::kNone)};
    }
    CURLSH* cookies = CookieStoreOf(identity);
    const CurlEasy handle = MakeCurlEasy();
    if (cookies == nullptr || !handle) {
        return {{}, EndedBefore(CURLE_FAILED_INIT, "no curl handle", TransferLimit::kNone)};
    }
    CurlHeaderList headers;
    if (!BrowserHeaders(style, *target, headers)) {
        return {{},
                EndedBefore(CURLE_OUT_OF_MEMORY, "no memory for headers", TransferLimit::kNone)};
    }
    ResponseCollector response(limits.maxBodyBytes, limits.maxHeaderBytes);
    response.setCancel(limits.cancel);
    response.install(handle.get());
    CurlErrorBuffer errors;
    const Route route = identity != nullptr ? identity->route() : Route{ProcessProxy(), {}};
    const std::string& proxy = route.proxy;
    const auto deadline = std::chrono::steady_clock::now() + limits.totalTimeout;
    for (long redirects = 0;; ++redirects) {
        const auto timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (timeLeft.count() <= 0) {
            return {{},
                    EndedBefore(CURLE_OPERATION_TIMEDOUT, "no time left for the redirect",
                                TransferLimit::kTime)};
        }
        if (!SetRequestOptions(handle.get(), *target, limits, timeLeft, cookies, style, headers,
                               route) ||
            !errors.install(handle.get())) {
            return {{}, EndedBefore(CURLE_FAILED_INIT, "options refused", TransferLimit::kNone)};
        }
        response.startRequest();
        const CURLcode result = curl_easy_perform(handle.get());
        TransferOutcome outcome =
            ReadTransferOutcome(handle.get(), result, errors, response.capReached(), proxy);
        if (result != CURLE_OK) {
            return {response.takeBody(), std::move(outcome)};  // what arrived before the failure
        }
        const char* location = nullptr;
        curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &location);
        if (!IsFollowedRedirect(outcome.httpStatus) || location == nullptr) {
            return {response.takeBody(), std::move(outcome)};
        }
        if (redirects >= limits.maxRedirects) {
            outcome.curlCode = CURLE_TOO_MANY_REDIRECTS;
            outcome.curlMessage = "more redirects than allowed";
            outcome.cutBy = TransferLimit::kRedirects;
            return {{}, std::move(outcome)};
        }
        target = PrepareFetchUrl(location);
        if (!target) {
            outcome.curlCode = CURLE_UNSUPPORTED_PROTOCOL;
            outcome.curlMessage = "redirect to a URL refused";
            return {{}, std::move(outcome)};
        }
    }
}

}  // namespace

CURLSH* SharedCookieStore() {
    // Never freed: fetches on detached worker threads may still use it while the process ends.
    static const CookieJar* const jar = new CookieJar();
    return jar->handle();
}

text::ByteBuffer PageFetcher::fetch(std::string_view url) { return fetch(url, FetchLimits{}); }

text::ByteBuffer PageFetcher::fetch(std::string_view url, const FetchLimits& limits) {
    return fetchWithOutcome(url, limits).body;
}

FetchResult PageFetcher::fetchWithOutcome(std::string_view url, const FetchLimits& limits) {
    return fetchStyled(url, PageRequestStyle{}, limits);
}

bool PageFetcher::holdsCookieFor(std::string_view host) {
    return HoldsCookieFor(SharedCookieStore(), host);
}

FetchResult PageFetcher::fetchStyled(std::string_view url, const PageRequestStyle& style,
                                     const FetchLimits& limits, const Identity* identity) {
    try {
        return FetchWithin(url, limits, style, identity);
    } catch (...) {
        FetchResult failed;
        failed.outcome.curlCode = CURLE_OUT_OF_MEMORY;  // no message: making one could throw again
        return failed;
    }
}

}  // namespace tavrinel::net
