#pragma once

// Private to net: brings in libcurl's header, for net's own sources only.

#include <curl/curl.h>

namespace tavrinel::net {

// Shapes the TLS ClientHello of the handle's next connections like a desktop Chrome's, as far
// as OpenSSL 3.0 can: Chrome's TLS 1.3 suites and TLS 1.2 cipher list in its order, X25519,
// P-256 and P-384 as groups, its signature algorithms in its order, status_request and
// signed_certificate_timestamp offered, no encrypt_then_mac nor post_handshake_auth. ALPN follows
// CURLOPT_HTTP_VERSION, which the caller sets. False when curl refused an option.
//
// Only for requests whose User-Agent names a desktop Chrome: any other claim over this
// handshake is a mismatch a server can see.
bool UseBrowserHandshake(CURL* handle);

}  // namespace tavrinel::net
