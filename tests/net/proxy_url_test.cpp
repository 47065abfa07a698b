// The proxy of the process: what is accepted as one, how a proxy URL is written in any text made
// from it, and what a transfer says when the proxy is what failed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/network_settings.h"
#include "net/page_fetcher.h"
#include "net/request_object.h"
#include "raw_http_server.h"
#include "support/case_name.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::Response;

struct RedactionCase {
    const char* name;
    std::string url;
    std::string written;
};

void PrintTo(const RedactionCase& c, std::ostream* os) { *os << c.name; }

class WithoutCredentialsTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(WithoutCredentialsTest, UserAndPasswordNeverShow) {
    EXPECT_EQ(WithoutCredentials(GetParam().url), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, WithoutCredentialsTest,
    ::testing::Values(
        RedactionCase{"UserAndPassword", "socks5h://u:secret@127.0.0.1:1080",
                      "socks5h://***:***@127.0.0.1:1080"},
        RedactionCase{"UserOnly", "http://user@h:3128", "http://***@h:3128"},
        RedactionCase{"EmptyUser", "http://:secret@h:3128", "http://***:***@h:3128"},
        RedactionCase{"SlashInPassword", "http://u:se/cret@h:1", "http://***:***@h:1"},
        RedactionCase{"AtInPassword", "http://u:se@cret@h:1", "http://***:***@h:1"},
        RedactionCase{"QueryAndFragmentMarksInPassword", "http://u:s?e#c@h:1/",
                      "http://***:***@h:1/"},
        RedactionCase{"TrailingBlank", "http://u:secret@h:1 ", "http://***:***@h:1 "},
        RedactionCase{"OtherScheme", "ftp://u:secret@h:1", "ftp://***:***@h:1"},
        RedactionCase{"NoScheme", "u:secret@h:1", "***:***@h:1"},
        RedactionCase{"EncodedPassword", "https://u:se%2Fc%40ret@h:1", "https://***:***@h:1"},
        RedactionCase{"NoCredentials", "http://h:1/s?wd=a", "http://h:1/s?wd=a"},
        RedactionCase{"Empty", "", ""}),
    test_support::CaseName());

struct ProxyCase {
    const char* name;
    std::string url;
    std::optional<std::string> problem;  // a part of the reason given; nothing: usable
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyUrlProblemTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyUrlProblemTest, NamesWhatKeepsTheUrlFromBeingAProxy) {
    const ProxyCase& c = GetParam();
    const auto problem = ProxyUrlProblem(c.url);
    ASSERT_EQ(problem.has_value(), c.problem.has_value()) << problem.value_or("usable");
    if (problem) {
        EXPECT_NE(problem->find(*c.problem), std::string::npos) << *problem;
        EXPECT_EQ(problem->find("secret"), std::string::npos) << *problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ProxyUrlProblemTest,
    ::testing::Values(
        ProxyCase{"NoProxy", "", std::nullopt},
        ProxyCase{"Http", "http://127.0.0.1:3128", std::nullopt},
        ProxyCase{"HttpsWithCredentials", "https://u:secret@proxy.example:443/", std::nullopt},
        ProxyCase{"Socks5h", "socks5h://u:secret@127.0.0.1:1080", std::nullopt},
        ProxyCase{"SchemeInCapitals", "SOCKS5H://127.0.0.1:1080", std::nullopt},
        ProxyCase{"WithoutPort", "http://proxy.example", std::nullopt},
        ProxyCase{"EncodedMarksInPassword", "http://u:se%2F%40%3Fcret@h:8080", std::nullopt},
        ProxyCase{"HighestPort", "http://h:65535", std::nullopt},
        ProxyCase{"TrailingBlank", "http://u:secret@127.0.0.1:8080 ", "blank"},
        ProxyCase{"Tab", "http://u:secret@127.0.0.1:\t8080", "control"},
        ProxyCase{"Delete", "http://u:secret@127.0.0.1:8080\x7F", "control"},
        ProxyCase{"Ftp", "ftp://u:secret@127.0.0.1:21", "scheme"},
        ProxyCase{"Socks5ResolvingLocally", "socks5://127.0.0.1:1080", "scheme"},
        ProxyCase{"NoScheme", "127.0.0.1:8080", "scheme"},
        ProxyCase{"NoHost", "http://u:secret@:8080", "no host"},
        ProxyCase{"MalformedHost", "http://u:secret@[::1:8080", "curl"},
        ProxyCase{"PortZero", "http://127.0.0.1:0", "port"},
        ProxyCase{"PortTooHigh", "http://127.0.0.1:65536", "port"},
        ProxyCase{"PortNotANumber", "http://127.0.0.1:80a", "port"},
        ProxyCase{"SlashInPassword", "http://u:se/cret@127.0.0.1:8080", "%2F"},
        ProxyCase{"DigitsThenSlashInPassword", "http://u:1/secret@127.0.0.1:8080", "%2F"},
        ProxyCase{"AtInPassword", "http://u:se@cret@127.0.0.1:8080", "%40"},
        ProxyCase{"Path", "http://127.0.0.1:8080/proxy", "more than"}),
    test_support::CaseName());

TEST(SetProcessProxy, RefusesAnUnusableUrlNamingItWithoutCredentials) {
    SetProcessProxy("http://127.0.0.1:3128");
    try {
        SetProcessProxy("ftp://user:secret@127.0.0.1:21");
        ADD_FAILURE() << "accepted";
    } catch (const ProxyUrlError& error) {
        EXPECT_EQ(std::string(error.what()).find("the proxy \"ftp://***:***@127.0.0.1:21\""), 0U)
            << error.what();
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);
    }
    EXPECT_EQ(ProcessProxy(), "http://127.0.0.1:3128");
    SetProcessProxy("");
}

// The port of a loopback address nothing listens on.
std::string UnusedLoopbackPort() {
    const std::string url = test_support::UnusedLoopbackUrl();
    return url.substr(17, url.size() - 18);  // between "http://127.0.0.1:" and "/"
}

TransferOutcome PageThrough(const std::string& proxy, const std::string& url) {
    SetProcessProxy(proxy);
    TransferOutcome outcome = PageFetcher::fetchWithOutcome(url).outcome;
    SetProcessProxy("");
    return outcome;
}

TransferOutcome LinkThrough(const std::string& proxy, const std::string& url) {
    SetProcessProxy(proxy);
    const auto request = RequestObject::create();
    EXPECT_TRUE(request && request->open("GET", url));
    request->send("");
    SetProcessProxy("");
    return request->outcome();
}

TEST(ProxyFailure, ARefusedConnectionIsTheProxysAndNamesItWithoutCredentials) {
    const std::string proxy = "socks5h://user:secret@127.0.0.1:" + UnusedLoopbackPort();
    for (const TransferOutcome& outcome : {PageThrough(proxy, "http://engine.invalid/s?wd=a"),
                                           LinkThrough(proxy, "http://engine.invalid/link")}) {
        EXPECT_EQ(outcome.proxyFault, ProxyFault::kRefused) << outcome.curlMessage;
        EXPECT_EQ(outcome.proxy, WithoutCredentials(proxy));
    }
}

TEST(ProxyFailure, AProxyNameThatDoesNotResolve) {
    for (const std::string scheme : {"http", "socks5h"}) {
        SCOPED_TRACE(scheme);
        const TransferOutcome outcome =
            PageThrough(scheme + "://user:secret@proxy.invalid:3128", "http://engine.invalid/");
        EXPECT_EQ(outcome.proxyFault, ProxyFault::kUnresolved) << outcome.curlMessage;
        EXPECT_EQ(outcome.proxy, scheme + "://***:***@proxy.invalid:3128");
    }
}

TEST(ProxyFailure, ATunnelTheProxyRefuses) {
    RawHttpServer proxy(Reply(Response("HTTP/1.1 407 Proxy Authentication Required", "")));
    const TransferOutcome outcome = PageThrough(
        "http://user:secret@127.0.0.1:" + std::to_string(proxy.port()), "https://engine.invalid/");
    EXPECT_EQ(outcome.proxyFault, ProxyFault::kFailed);
    EXPECT_NE(outcome.curlMessage.find("407"), std::string::npos) << outcome.curlMessage;
    ASSERT_EQ(proxy.requests().size(), 1U);
    EXPECT_TRUE(proxy.requests()[0].starts_with("CONNECT engine.invalid:443 "))
        << proxy.requests()[0];
}

TEST(ProxyFailure, AFailureBeyondTheProxyIsNotTheProxys) {
    RawHttpServer proxy(Reply(Response("HTTP/1.1 502 Bad Gateway", "")));
    const TransferOutcome outcome =
        PageThrough("http://127.0.0.1:" + std::to_string(proxy.port()), "http://engine.invalid/");
    EXPECT_EQ(outcome.httpStatus, 502);
    EXPECT_EQ(outcome.proxyFault, ProxyFault::kNone);
    EXPECT_EQ(PageThrough("", test_support::UnusedLoopbackUrl()).proxyFault, ProxyFault::kNone);
}

TEST(ProxyUrl, CurlsOwnWordsNeverQuoteTheProxysPassword) {
    // A request's own proxy is not checked as the process's is; curl refuses it quoting it.
    const auto request = RequestObject::create();
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->setProxy("http://user:secret@127.0.0.1:1 "));
    ASSERT_TRUE(request->open("GET", "http://engine.invalid/"));
    EXPECT_FALSE(request->send(""));
    EXPECT_EQ(request->outcome().curlMessage.find("secret"), std::string::npos)
        << request->outcome().curlMessage;
    EXPECT_NE(request->outcome().curlMessage.find("http://***:***@127.0.0.1:1 "), std::string::npos)
        << request->outcome().curlMessage;
}

}  // namespace
}  // namespace tavrinel::net
