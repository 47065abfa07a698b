// The TLS ClientHello of the requests that claim a desktop Chrome, read by a server on loopback
// that closes the connection after it: the fetches fail, the hello is what is looked at.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "client_hello_server.h"
#include "net/http_request_client.h"
#include "net/page_fetcher.h"
#include "test_paths.h"

namespace tavrinel::net {
namespace {

using test_support::ClientHello;
using test_support::ClientHelloServer;
using test_support::ParseClientHello;

using Codes = std::vector<std::uint16_t>;

// Chrome's cipher suites (GREASE aside) in its order: TLS 1.3, then TLS 1.2.
const Codes kChromeCiphers = {0x1301, 0x1302, 0x1303, 0xc02b, 0xc02f, 0xc02c, 0xc030, 0xcca9,
                              0xcca8, 0xc013, 0xc014, 0x009c, 0x009d, 0x002f, 0x0035};
const Codes kChromeSignatureAlgorithms = {0x0403, 0x0804, 0x0401, 0x0503,
                                          0x0805, 0x0501, 0x0806, 0x0601};
constexpr std::uint16_t kX25519 = 0x001d;
constexpr std::uint16_t kEncryptThenMac = 22;
constexpr std::uint16_t kPostHandshakeAuth = 49;
constexpr std::uint16_t kStatusRequest = 5;
constexpr std::uint16_t kSignedCertificateTimestamp = 18;
constexpr std::uint16_t kSessionTicket = 35;
constexpr std::uint16_t kPadding = 21;

ClientHello HelloOf(const ClientHelloServer& server) {
    const auto hellos = server.hellos();
    EXPECT_EQ(hellos.size(), 1u);
    const auto hello = hellos.empty() ? std::nullopt : ParseClientHello(hellos.front());
    EXPECT_TRUE(hello.has_value()) << "no ClientHello read";
    return hello.value_or(ClientHello{});
}

bool Offers(const Codes& codes, std::uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

ClientHello PageFetchHello(const PageRequestStyle& style) {
    const ClientHelloServer server;
    const FetchResult fetched = PageFetcher::fetchStyled(server.url("/s?wd=a"), style);
    EXPECT_NE(fetched.outcome.curlCode, 0) << "the server ends every handshake";
    return HelloOf(server);
}

PageRequestStyle BrowserStyle(std::string userAgent = {}) {
    PageRequestStyle style;
    style.browserLike = true;
    style.userAgent = std::move(userAgent);
    return style;
}

// The parts of a desktop Chrome's ClientHello that OpenSSL 3.0 can give.
void ExpectChromeShape(const ClientHello& hello) {
    ASSERT_GE(hello.cipherSuites.size(), kChromeCiphers.size());
    EXPECT_EQ(Codes(hello.cipherSuites.begin(), hello.cipherSuites.begin() + 15), kChromeCiphers);
    // OpenSSL's renegotiation SCSV is all it adds.
    EXPECT_LE(hello.cipherSuites.size(), kChromeCiphers.size() + 1);
    EXPECT_EQ(hello.groups, (Codes{kX25519, 0x0017, 0x0018}));
    EXPECT_EQ(hello.signatureAlgorithms, kChromeSignatureAlgorithms);
    EXPECT_EQ(hello.supportedVersions, (Codes{0x0304, 0x0303}));
    EXPECT_EQ(hello.pointFormats.front(), 0);
    EXPECT_TRUE(hello.hasServerName);
    for (const std::uint16_t wanted :
         {kStatusRequest, kSignedCertificateTimestamp, kSessionTicket}) {
        EXPECT_TRUE(Offers(hello.extensions, wanted)) << wanted;
    }
    for (const std::uint16_t unwanted : {kEncryptThenMac, kPostHandshakeAuth, kPadding}) {
        EXPECT_FALSE(Offers(hello.extensions, unwanted)) << unwanted;
    }
}

// The fingerprints of Chrome hellos: the JA3 of a published capture of April 2023, and the JA4 of
// Chrome 131's extension set (ALPS and an ECH GREASE among them), GREASE values mixed in.
TEST(BrowserHandshake, FingerprintsOfAPublishedChromeHello) {
    ClientHello hello;
    hello.legacyVersion = 0x0303;
    hello.cipherSuites = kChromeCiphers;
    hello.cipherSuites.insert(hello.cipherSuites.begin(), 0x4a4a);
    hello.extensions = {0x2a2a, 0,  5,     27, 23, 18, 35,    10, 51,
                        13,     45, 17513, 16, 11, 43, 65281, 21, 0x3a3a};
    hello.groups = {0x8a8a, kX25519, 0x0017, 0x0018};
    hello.pointFormats = {0};
    hello.signatureAlgorithms = kChromeSignatureAlgorithms;
    hello.alpn = {"h2", "http/1.1"};
    hello.supportedVersions = {0x7a7a, 0x0304, 0x0303};
    hello.hasServerName = true;
    EXPECT_EQ(test_support::Ja3(hello), "947089a91c967944d4fb21f0bdf9552e");
    hello.extensions = {0xdada, 0,  5,  10, 11, 13,    16,    18,   23,
                        27,     35, 43, 45, 51, 17513, 65037, 65281};
    EXPECT_EQ(test_support::Ja4(hello), "t13d1516h2_8daaf6152771_02713d6af862");
}

TEST(BrowserHandshake, BrowserLikePageFetchOffersChromesHello) {
    const ClientHello hello = PageFetchHello(BrowserStyle());
    ExpectChromeShape(hello);
    EXPECT_EQ(hello.alpn, (std::vector<std::string>{"h2", "http/1.1"}));
    const std::string ja4 = test_support::Ja4(hello);
    EXPECT_TRUE(ja4.starts_with("t13d")) << ja4;
    EXPECT_EQ(ja4.substr(8, 3), "h2_") << ja4;
    std::cout << "JA3 " << test_support::Ja3Text(hello) << " = " << test_support::Ja3(hello)
              << "\nJA4 " << ja4 << "\n";
}

TEST(BrowserHandshake, ChromesHelloWithAnotherDesktopUserAgent) {
    ExpectChromeShape(PageFetchHello(
        BrowserStyle("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/131.0.0.0 Safari/537.36")));
}

// What curl and OpenSSL offer untouched: their own cipher order and groups (x448 among them),
// encrypt_then_mac, no h2.
void ExpectLibraryDefaults(const ClientHello& hello) {
    ASSERT_FALSE(hello.cipherSuites.empty());
    EXPECT_NE(Codes(hello.cipherSuites.begin(),
                    hello.cipherSuites.begin() +
                        std::min<std::ptrdiff_t>(3, std::ssize(hello.cipherSuites))),
              Codes(kChromeCiphers.begin(), kChromeCiphers.begin() + 3));
    EXPECT_TRUE(Offers(hello.groups, 0x001e)) << "x448";
    EXPECT_TRUE(Offers(hello.extensions, kEncryptThenMac));
    EXPECT_NE(hello.signatureAlgorithms, kChromeSignatureAlgorithms);
}

TEST(BrowserHandshake, LegacyPageFetchKeepsTheLibraryHello) {
    const ClientHello hello = PageFetchHello(PageRequestStyle{});
    ExpectLibraryDefaults(hello);
    EXPECT_FALSE(std::find(hello.alpn.begin(), hello.alpn.end(), "h2") != hello.alpn.end());
}

TEST(BrowserHandshake, MobileUserAgentNeverGoesOverTheDesktopHello) {
    const ClientHello hello = PageFetchHello(BrowserStyle(
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
        "Gecko) Version/17.5 Mobile/15E148 Safari/604.1"));
    ExpectLibraryDefaults(hello);
}

TEST(BrowserHandshake, MobileUserAgentsAreKnown) {
    struct Case {
        const char* userAgent;
        bool mobile;
    };
    const Case cases[] = {
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Safari/537.36",
         false},
        {"Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Mobile Safari/537.36",
         true},
        {"Mozilla/5.0 (iPad; CPU OS 17_5 like Mac OS X) AppleWebKit/605.1.15", true},
        {"Mozilla/5.0 (Linux; ANDROID 14; Pixel Tablet) AppleWebKit/537.36", true},
        {"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ClaimsMobileBrowser(item.userAgent), item.mobile) << item.userAgent;
    }
}

TEST(BrowserHandshake, RedirectRequestsOfferChromesHello) {
    const ClientHelloServer server;
    HttpRequestOptions options;
    options.noRedirect = true;
    options.browserHandshake = true;
    HttpRequestClient::requestWithOutcome(server.url("/link?url=a"), options);
    const ClientHello hello = HelloOf(server);
    ExpectChromeShape(hello);
    EXPECT_EQ(hello.alpn, (std::vector<std::string>{"h2", "http/1.1"}));
}

TEST(BrowserHandshake, RequestsWithoutTheSwitchKeepTheLibraryHello) {
    const ClientHelloServer server;
    HttpRequestOptions options;
    HttpRequestClient::requestWithOutcome(server.url("/"), options);
    const ClientHello hello = HelloOf(server);
    ExpectLibraryDefaults(hello);
    EXPECT_EQ(hello.alpn, (std::vector<std::string>{"http/1.1"}));
}

// The hello also completes a handshake with a real TLS server (OpenSSL's, through httplib),
// answers to status_request and signed_certificate_timestamp included.
TEST(BrowserHandshake, ChromesHelloCompletesAHandshake) {
    httplib::SSLServer server(TAVRINEL_NET_FIXTURES_DIR "/self-signed-cert.pem",
                              TAVRINEL_NET_FIXTURES_DIR "/self-signed-key.pem");
    ASSERT_TRUE(server.is_valid());
    server.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret page", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    HttpRequestOptions options;
    options.browserHandshake = true;  // certificate errors ignored: the certificate is its own
    const FetchResult answer = HttpRequestClient::requestWithOutcome(
        "https://localhost:" + std::to_string(port) + "/secure", options);
    server.stop();
    thread.join();
    EXPECT_EQ(answer.body, "secret page") << answer.outcome.curlMessage;
    EXPECT_EQ(options.status, 200);
}

}  // namespace
}  // namespace tavrinel::net
