#include "net/curl_handles.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "net/curl_global.h"
#include "net/network_settings.h"

namespace tavrinel::net {
namespace {

// Whether curl resolves the server's name itself through this proxy (SOCKS4 and SOCKS5 without
// "h"); through any other, the only name it resolves is the proxy's.
bool ResolvesServerLocally(std::string_view proxy) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    std::string scheme(proxy.substr(0, proxy.find("://")));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), lower);
    return scheme == "socks4" || scheme == "socks5";
}

// What a failed transfer through a proxy says about the proxy. A refused or failed connection
// is always one to the proxy, as curl connects to nothing else; the proxy's own refusals come
// as CURLE_PROXY (SOCKS) or as a CONNECT answered with an error status.
ProxyFault ProxyFaultOf(CURL* handle, CURLcode result, std::string_view proxy) {
    long connectStatus = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    long osError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
    switch (result) {
        case CURLE_OK:
            return ProxyFault::kNone;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ProxyFault::kUnresolved;
        case CURLE_COULDNT_RESOLVE_HOST:  // what curl reports for a SOCKS proxy's own name
            return ResolvesServerLocally(proxy) ? ProxyFault::kNone : ProxyFault::kUnresolved;
        case CURLE_COULDNT_CONNECT:
            if (connectStatus >= 300) {
                return ProxyFault::kFailed;
            }
            return osError == ECONNREFUSED ? ProxyFault::kRefused : ProxyFault::kUnreachable;
        case CURLE_PROXY:
            return ProxyFault::kFailed;
        default:
            return connectStatus >= 300 ? ProxyFault::kFailed : ProxyFault::kNone;
    }
}

}  // namespace

CurlEasy MakeCurlEasy() {
    if (!EnsureCurlGlobalInit()) {
        return nullptr;
    }
    return CurlEasy(curl_easy_init());
}

CurlUrl ParseCurlUrl(const std::string& url, unsigned int flags, CURLUcode& error) {
    error = CURLUE_OUT_OF_MEMORY;
    if (!EnsureCurlGlobalInit()) {
        return nullptr;
    }
    CurlUrl handle(curl_url());
    if (!handle) {
        return nullptr;
    }
    error = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags);
    return error == CURLUE_OK ? std::move(handle) : nullptr;
}

std::optional<std::string> CurlUrlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string copy(value);
    curl_free(value);
    return copy;
}

bool CurlHeaderList::append(std::string_view line) {
    const std::string copy(line);
    curl_slist* extended = curl_slist_append(list_.get(), copy.c_str());
    if (extended == nullptr) {
        return false;
    }
    // curl_slist_append returns the head, which is the one held once the list is not empty.
    if (!list_) {
        list_.reset(extended);
    }
    return true;
}

bool CurlErrorBuffer::install(CURL* handle) {
    buffer_.fill('\0');
    return curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, buffer_.data()) == CURLE_OK;
}

TransferOutcome ReadTransferOutcome(CURL* handle, CURLcode result, const CurlErrorBuffer& errors,
                                    TransferLimit capReached, std::string_view proxy) {
    TransferOutcome outcome;
    outcome.curlCode = static_cast<int>(result);
    if (result != CURLE_OK) {
        outcome.curlMessage = errors.message().empty() ? std::string(curl_easy_strerror(result))
                                                       : std::string(errors.message());
    }
    if (!proxy.empty()) {
        outcome.proxy = WithoutCredentials(proxy);
        // curl quotes a proxy it cannot use whole, password and all.
        for (auto at = outcome.curlMessage.find(proxy); at != std::string::npos;
             at = outcome.curlMessage.find(proxy, at + outcome.proxy.size())) {
            outcome.curlMessage.replace(at, proxy.size(), outcome.proxy);
        }
        outcome.proxyFault = ProxyFaultOf(handle, result, proxy);
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
    const char* url = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
        outcome.finalUrl = url;
    }
    if (capReached != TransferLimit::kNone) {
        outcome.cutBy = capReached;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        outcome.cutBy = TransferLimit::kTime;
    } else if (result == CURLE_TOO_MANY_REDIRECTS) {
        outcome.cutBy = TransferLimit::kRedirects;
    }
    return outcome;
}

bool IsRouteFault(const TransferOutcome& outcome) {
    return outcome.proxyFault != ProxyFault::kNone || outcome.httpStatus == 407 ||
           outcome.curlCode == CURLE_INTERFACE_FAILED;
}

bool MayBeRouteFailure(const TransferOutcome& outcome) {
    if (outcome.proxyFault != ProxyFault::kNone || outcome.httpStatus == 407) {
        return true;
    }
    if (outcome.httpStatus != 0) {
        return false;  // something answered: the route works
    }
    switch (static_cast<CURLcode>(outcome.curlCode)) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_INTERFACE_FAILED:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
            return true;
        default:
            return false;
    }
}

}  // namespace tavrinel::net
