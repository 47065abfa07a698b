#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrinel::net {

// Longest parts of a URL that the page fetch accepts, in bytes.
inline constexpr std::size_t kMaxHostBytes = 256;
inline constexpr std::size_t kMaxPathAndQueryBytes = 2048;
inline constexpr std::size_t kMaxUserBytes = 128;
inline constexpr std::size_t kMaxPasswordBytes = 128;

// A URL ready for the page fetch.
struct FetchUrl {
    // Canonical form: dot segments resolved, fragment dropped, as EncodedForRequest writes it.
    std::string url;
    // The path and query exactly as they go on the request line, e.g. "/a/c?q=1".
    std::string requestTarget;
};

// The URL in canonical form, or nothing when it is not to be fetched: empty, not a URL (control
// bytes and DEL included), a scheme other than http or https, or a host, path with query, user
// name or password longer than the limits above (the path with query as it is sent). Bytes that
// are no printable ASCII are sent percent-encoded, as a browser does (see EncodedForRequest).
// PrepareFetchUrl("http://h/a/./b/../c?q=1#top") gives url "http://h/a/c?q=1", target "/a/c?q=1".
std::optional<FetchUrl> PrepareFetchUrl(std::string_view url);

// The URL as it may go on a request line: every byte after the host and port that is no
// printable ASCII (below 0x21 or above 0x7E) written "%XX", for a server takes raw bytes there
// as a broken request. "%" is kept, so that an encoded URL stays as it is; the host is left to
// curl (an international name is not percent-encoded). Every URL curl is given goes through it.
// EncodedForRequest("http://h/a b?wd=\xE7\xBC\x96") == "http://h/a%20b?wd=%E7%BC%96".
std::string EncodedForRequest(std::string_view url);

// Scheme, host and port of a URL as it would be fetched, in lower case and with the scheme's
// default port filled in: "HTTP://Www.A.cn/x" gives "http://www.a.cn:80". Nothing when the URL
// does not parse. "http://a.cn@b.cn/" gives "http://b.cn:80": user information is no host.
std::optional<std::string> UrlOrigin(std::string_view url);

}  // namespace tavrinel::net
