#include "curl_get.h"

#include <curl/curl.h>

#include <cstddef>

namespace tavrinel::test_support {
namespace {

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

}  // namespace

CurlGetResult CurlGet(const std::string& url, const CurlGetOptions& options) {
    CurlGetResult result;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return result;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 10'000L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    if (!options.fromInterface.empty()) {
        curl_easy_setopt(handle, CURLOPT_INTERFACE, options.fromInterface.c_str());
    }
    // An empty proxy also keeps curl from taking one from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPPROXYTUNNEL, options.tunnel ? 1L : 0L);
    result.curlCode = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    if (result.status == 0) {
        // A proxy's own refusal of a tunnel (407) is reported here instead.
        curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &result.status);
    }
    char* location = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
        result.location = location;
    }
    curl_easy_cleanup(handle);
    return result;
}

}  // namespace tavrinel::test_support
