#pragma once

#include <string>

namespace tavrinel::test_support {

// How CurlGet sends its request.
struct CurlGetOptions {
    // CURLOPT_INTERFACE, such as "host!127.0.0.2": the local address the connection leaves from.
    std::string fromInterface{};
    // CURLOPT_PROXY, credentials included ("http://user:password@127.0.0.1:PORT",
    // "socks5h://127.0.0.1:PORT"); empty: direct.
    std::string proxy{};
    // Asks an HTTP proxy for a CONNECT tunnel even for a plain http:// address.
    bool tunnel = false;
};

// What came back: curl's result code (0: a response arrived), the status and the body.
struct CurlGetResult {
    int curlCode = -1;
    long status = 0;
    std::string body;
    std::string location;  // the Location header of a redirect, not followed
};

// One GET with libcurl, as the collector's own requests are made.
CurlGetResult CurlGet(const std::string& url, const CurlGetOptions& options = {});

}  // namespace tavrinel::test_support
