#include "net/fetch_url.h"

#include <algorithm>
#include <memory>

#include "net/curl_handles.h"

namespace tavrinel::net {

namespace {

bool Fits(const std::optional<std::string>& part, std::size_t maxBytes) {
    return !part || part->size() <= maxBytes;
}

bool HasControlByte(std::string_view url) {
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Where the host and port of a URL end: at the first "/", "?" or "#" after "scheme://" (or
// from the start when the URL has no scheme).
std::size_t AuthorityEnd(std::string_view url) {
    const auto scheme = url.find("://");
    const bool hasScheme = scheme != std::string_view::npos && url.find_first_of("/?#") > scheme;
    return std::min(url.find_first_of("/?#", hasScheme ? scheme + 3 : 0), url.size());
}

// The URL parsed by curl as it is sent (see EncodedForRequest); null when it holds a control
// byte or does not parse.
CurlUrl ParseUrl(std::string_view url) {
    if (url.empty() || HasControlByte(url)) {
        return nullptr;
    }
    // Parsing resolves dot segments; without CURLU_URLENCODE it keeps every byte as it is (that
    // flag would write a blank of the query as "+" and leave DEL raw).
    // CURLU_NON_SUPPORT_SCHEME only lets other schemes parse so that they are refused later.
    CURLUcode ignored = CURLUE_OK;
    return ParseCurlUrl(EncodedForRequest(url), CURLU_NON_SUPPORT_SCHEME, ignored);
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

std::string EncodedForRequest(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t authorityEnd = AuthorityEnd(url);
    std::string encoded(url.substr(0, authorityEnd));
    encoded.reserve(url.size());
    for (const char c : url.substr(authorityEnd)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::optional<std::string> UrlOrigin(std::string_view url) {
    const auto handle = ParseUrl(url);
    if (!handle) {
        return std::nullopt;
    }
    const auto scheme = CurlUrlPart(handle.get(), CURLUPART_SCHEME);
    const auto host = CurlUrlPart(handle.get(), CURLUPART_HOST);
    char* port = nullptr;
    if (!scheme || !host ||
        curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK ||
        port == nullptr) {
        return std::nullopt;
    }
    std::string origin = AsciiLower(*scheme) + "://" + AsciiLower(*host) + ":" + port;
    curl_free(port);
    return origin;
}

std::optional<FetchUrl> PrepareFetchUrl(std::string_view url) {
    const auto handle = ParseUrl(url);
    if (!handle) {
        return std::nullopt;
    }
    const auto scheme = CurlUrlPart(handle.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    const auto host = CurlUrlPart(handle.get(), CURLUPART_HOST);
    const auto path = CurlUrlPart(handle.get(), CURLUPART_PATH);
    const auto query = CurlUrlPart(handle.get(), CURLUPART_QUERY);
    if (!host || !path) {
        return std::nullopt;
    }
    std::string target = *path;
    if (query) {
        target += '?';
        target += *query;
    }
    if (!Fits(host, kMaxHostBytes) || !Fits(target, kMaxPathAndQueryBytes) ||
        !Fits(CurlUrlPart(handle.get(), CURLUPART_USER), kMaxUserBytes) ||
        !Fits(CurlUrlPart(handle.get(), CURLUPART_PASSWORD), kMaxPasswordBytes)) {
        return std::nullopt;
    }
    if (curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto canonical = CurlUrlPart(handle.get(), CURLUPART_URL);
    if (!canonical) {
        return std::nullopt;
    }
    return FetchUrl{std::move(*canonical), std::move(target)};
}

}  // namespace tavrinel::net
