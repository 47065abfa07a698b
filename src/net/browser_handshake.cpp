#include "net/browser_handshake.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "net/page_fetcher.h"

namespace tavrinel::net {
namespace {

// Chrome's cipher suites, TLS 1.3 first, in the order it offers them. OpenSSL takes the two
// lists apart; it adds its renegotiation SCSV (0x00ff) after them, which Chrome does not send.
constexpr const char* kTls13Suites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA:"
    "AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA:AES256-SHA";

// Chrome's groups without its post-quantum hybrid, which OpenSSL 3.0 lacks; the key share goes
// with the first.
constexpr const char* kGroups = "X25519:P-256:P-384";

// Chrome's signature algorithms in its order: 0403 0804 0401 0503 0805 0501 0806 0601.
constexpr const char* kSignatureAlgorithms =
    "ECDSA+SHA256:rsa_pss_rsae_sha256:RSA+SHA256:"
    "ECDSA+SHA384:rsa_pss_rsae_sha384:RSA+SHA384:"
    "rsa_pss_rsae_sha512:RSA+SHA512";

// What curl has no option for; called on each new OpenSSL context, after curl's own settings.
CURLcode ShapeContext(CURL* /*handle*/, void* sslContext, void* /*user*/) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    std::string signatureAlgorithms(kSignatureAlgorithms);  // OpenSSL's macro casts const away
    if (SSL_CTX_set1_sigalgs_list(context, signatureAlgorithms.data()) != 1) {
        return CURLE_SSL_CIPHER;
    }
    // Chrome offers session tickets, which curl turns off; it sends no encrypt_then_mac nor
    // post_handshake_auth, and no padding: its key shares make its hello longer than the 512
    // bytes that padding aims at.
    SSL_CTX_clear_options(context, SSL_OP_NO_TICKET | SSL_OP_TLSEXT_PADDING);
    SSL_CTX_set_options(context, SSL_OP_NO_ENCRYPT_THEN_MAC);
    SSL_CTX_set_post_handshake_auth(context, 0);
    // Offers signed_certificate_timestamp and status_request as Chrome does. Permissive: the
    // answers are not checked, the certificate check stays curl's.
    if (SSL_CTX_enable_ct(context, SSL_CT_VALIDATION_PERMISSIVE) != 1) {
        return CURLE_SSL_CIPHER;
    }
    return CURLE_OK;
}

}  // namespace

bool ClaimsMobileBrowser(std::string_view userAgent) {
    constexpr std::array<std::string_view, 9> kMarks = {"mobile",     "android",    "iphone",
                                                        "ipad",       "ipod",       "windows phone",
                                                        "blackberry", "opera mini", "harmonyos"};
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return std::any_of(kMarks.begin(), kMarks.end(), [&](std::string_view mark) {
        return std::search(userAgent.begin(), userAgent.end(), mark.begin(), mark.end(),
                           [&](char a, char b) { return lower(a) == b; }) != userAgent.end();
    });
}

bool UseBrowserHandshake(CURL* handle) {
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK;
    };
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_TLS13_CIPHERS, kTls13Suites);
    set(CURLOPT_SSL_CIPHER_LIST, kTls12Ciphers);
    set(CURLOPT_SSL_EC_CURVES, kGroups);
    set(CURLOPT_SSL_CTX_FUNCTION, &ShapeContext);
    return ok;
}

}  // namespace tavrinel::net
