#include "net/curl_handles.h"

#include <string>

#include "net/curl_global.h"
#include "net/network_settings.h"

namespace tavrinel::net {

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

}  // namespace tavrinel::net
