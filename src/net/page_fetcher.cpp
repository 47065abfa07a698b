#include "net/page_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "net/browser_handshake.h"
#include "net/curl_global.h"
#include "net/curl_handles.h"
#include "net/fetch_url.h"
#include "net/network_settings.h"
#include "net/response_collector.h"
#include "net/shared_cookie_store.h"

namespace tavrinel::net {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The process-wide cookie store of the page fetch: a curl share handle holding the cookies,
// guarded by one mutex per kind of shared data as curl's lock callbacks ask for.
class SharedCookies {
  public:
    // The store, made on the first call; null when curl could not make it. It is never freed:
    // fetches on detached worker threads may still use it while the process ends.
    static CURLSH* handle() {
        static SharedCookies* const instance = new SharedCookies();
        return instance->share_;
    }

  private:
    SharedCookies() {
        if (!EnsureCurlGlobalInit()) {
            return;
        }
        share_ = curl_share_init();
        if (share_ == nullptr) {
            return;
        }
        if (curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCookies::lock) != CURLSHE_OK ||
            curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCookies::unlock) != CURLSHE_OK ||
            curl_share_setopt(share_, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
            curl_share_cleanup(share_);
            share_ = nullptr;
        }
    }

    std::mutex& mutexFor(curl_lock_data data) {
        const auto index = static_cast<std::size_t>(data);
        return mutexes_[index < mutexes_.size() ? index : 0];
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedCookies*>(self)->mutexFor(data).lock();
    }

    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedCookies*>(self)->mutexFor(data).unlock();
    }

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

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
                       const std::string& proxy) {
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
    // The process-wide proxy; "" keeps proxies named in the environment out as well.
    set(CURLOPT_PROXY, proxy.c_str());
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
                        const PageRequestStyle& style) {
    auto target = PrepareFetchUrl(url);
    if (!target) {
        return {{}, EndedBefore(CURLE_URL_MALFORMAT, "URL refused", TransferLimit::kNone)};
    }
    CURLSH* cookies = SharedCookies::handle();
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
    const std::string proxy = ProcessProxy();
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
                               proxy) ||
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

CURLSH* SharedCookieStore() { return SharedCookies::handle(); }

text::ByteBuffer PageFetcher::fetch(std::string_view url) { return fetch(url, FetchLimits{}); }

text::ByteBuffer PageFetcher::fetch(std::string_view url, const FetchLimits& limits) {
    return fetchWithOutcome(url, limits).body;
}

FetchResult PageFetcher::fetchWithOutcome(std::string_view url, const FetchLimits& limits) {
    return fetchStyled(url, PageRequestStyle{}, limits);
}

bool PageFetcher::holdsCookieFor(std::string_view host) {
    try {
        CURLSH* cookies = SharedCookies::handle();
        const CurlEasy handle = MakeCurlEasy();
        if (cookies == nullptr || !handle ||
            curl_easy_setopt(handle.get(), CURLOPT_SHARE, cookies) != CURLE_OK ||
            curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "") != CURLE_OK) {
            return false;
        }
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) {
            return false;
        }
        const std::unique_ptr<curl_slist, CurlHeaderListDeleter> owned(list);
        for (const curl_slist* item = list; item != nullptr; item = item->next) {
            // Netscape format: the domain is the first tab-separated field, "#HttpOnly_" and a
            // leading dot marking cookies of the domain and its subdomains.
            std::string_view domain(item->data);
            domain = domain.substr(0, domain.find('\t'));
            if (domain.starts_with("#HttpOnly_")) {
                domain.remove_prefix(10);
            }
            if (domain.starts_with('.')) {
                domain.remove_prefix(1);
            }
            if (host == domain || (host.ends_with(domain) && host.size() > domain.size() &&
                                   host[host.size() - domain.size() - 1] == '.')) {
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

FetchResult PageFetcher::fetchStyled(std::string_view url, const PageRequestStyle& style,
                                     const FetchLimits& limits) {
    try {
        return FetchWithin(url, limits, style);
    } catch (...) {
        FetchResult failed;
        failed.outcome.curlCode = CURLE_OUT_OF_MEMORY;  // no message: making one could throw again
        return failed;
    }
}

}  // namespace tavrinel::net
