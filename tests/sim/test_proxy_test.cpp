// The tests' local proxies: they pass requests on to the simulator from the source address
// they were given, ask for credentials when told to, and die in the two ways proxies die.

#include "support/test_proxy.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "curl_get.h"
#include "sim/search_simulator.h"
#include "support/case_name.h"

namespace tavrinel::test_support {
namespace {

using namespace std::chrono_literals;

// One way through a proxy.
struct Route {
    // Names the case in test output.
    std::string name;
    ProxyKind kind;
    // Ignored for SOCKS5, whose route always goes through the SOCKS handshake.
    bool tunnel;  // CONNECT, for an HTTP proxy
};

void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

// Three routes: an HTTP proxy with absolute-form requests, an HTTP proxy with a CONNECT tunnel,
// and a SOCKS5 proxy.
const auto kRoutes = ::testing::Values(Route{"AbsoluteForm", ProxyKind::kHttp, false},
                                       Route{"Connect", ProxyKind::kHttp, true},
                                       Route{"Socks5", ProxyKind::kSocks5, false});

class ProxyRouteTest : public ::testing::TestWithParam<Route> {
  protected:
    // Each test gets a fresh simulator, so its request record starts empty.
    void SetUp() override { simulator_.start(); }

    CurlGetResult pageThrough(const std::string& proxyUrl) {
        return CurlGet(simulator_.baseUrl() + "/s?wd=a",
                       {.proxy = proxyUrl, .tunnel = GetParam().tunnel});
    }
    // What the proxy names as the request it passed on.
    std::string forwardedTarget() const {
        return GetParam().kind == ProxyKind::kHttp && !GetParam().tunnel
                   ? simulator_.baseUrl() + "/s?wd=a"
                   : simulator_.baseUrl().substr(std::string("http://").size());
    }

    // Three results keep the pages small.
    sim::SearchSimulator simulator_{sim::SimulatorOptions{.resultCount = 3}};
};

TEST_P(ProxyRouteTest, PassesTheRequestOnFromItsSourceAddress) {
    // An empty user runs the proxy without credentials. With "harvester", the credentials must be
    // required and supplied by proxy.url().
    for (const std::string user : {"", "harvester"}) {
        simulator_.clearRequests();
        TestProxy proxy(ProxyOptions{.kind = GetParam().kind,
                                     .sourceAddress = "127.0.0.3",
                                     .user = user,
                                     .password = "s3cr3t"});
        const CurlGetResult result = pageThrough(proxy.url());
        EXPECT_EQ(result.curlCode, CURLE_OK) << user;
        EXPECT_EQ(result.status, 200) << user;
        EXPECT_NE(result.body.find("_百度搜索"), std::string::npos) << user;

        const auto requests = simulator_.requests();
        ASSERT_EQ(requests.size(), 1u) << user;
        // The simulator sees the proxy's source address, not the test's own, and the proxy's
        // credentials header is not passed on.
        EXPECT_EQ(requests[0].clientAddress, "127.0.0.3");
        EXPECT_EQ(requests[0].target, "/s?wd=a") << "passed on in origin form";
        EXPECT_FALSE(requests[0].hasHeader("Proxy-Authorization"));
        EXPECT_EQ(proxy.forwardedCount(), 1u);
        EXPECT_EQ(proxy.forwardedTargets(), std::vector<std::string>{forwardedTarget()});
        EXPECT_EQ(proxy.refusedCount(), 0u);
    }
}

TEST_P(ProxyRouteTest, RequiredCredentialsThatAreMissingOrWrongPassNothingOn) {
    TestProxy proxy(
        ProxyOptions{.kind = GetParam().kind, .user = "harvester", .password = "s3cr3t"});
    // With socks5h, curl leaves the host name to the proxy.
    const std::string scheme = GetParam().kind == ProxyKind::kHttp ? "http" : "socks5h";
    const std::string wrongPassword =
        scheme + "://harvester:guess@127.0.0.1:" + std::to_string(proxy.port());
    // A URL without credentials and one with a wrong password must each be refused by the proxy.
    for (const std::string& url : {proxy.urlWithoutCredentials(), wrongPassword}) {
        const CurlGetResult result = pageThrough(url);
        if (GetParam().kind == ProxyKind::kHttp) {
            // An HTTP proxy answers 407 itself, while a SOCKS5 refusal fails the handshake and
            // shows only as a curl error.
            EXPECT_EQ(result.status, 407) << url;
        } else {
            EXPECT_NE(result.curlCode, CURLE_OK) << url;
        }
    }
    EXPECT_EQ(proxy.refusedCount(), 2u);
    EXPECT_EQ(proxy.forwardedCount(), 0u);
    EXPECT_EQ(simulator_.requestCount(), 0u);
}

TEST_P(ProxyRouteTest, ADeadProxyPassesNothingOn) {
    TestProxy refusing(
        ProxyOptions{.kind = GetParam().kind, .fault = ProxyFault::kRefusesConnections});
    // A refusing proxy accepts nothing, so curl cannot connect and the proxy counts no
    // connections.
    EXPECT_EQ(pageThrough(refusing.url()).curlCode, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(refusing.connectionCount(), 0u);

    TestProxy dropping(
        ProxyOptions{.kind = GetParam().kind, .fault = ProxyFault::kDropsConnections});
    const CurlGetResult dropped = pageThrough(dropping.url());
    EXPECT_NE(dropped.curlCode, CURLE_OK);
    // A dropping proxy accepts and then closes, so curl fails later than the connect.
    EXPECT_NE(dropped.curlCode, CURLE_COULDNT_CONNECT) << "accepted, then dropped";
    EXPECT_GE(dropping.connectionCount(), 1u);
    EXPECT_EQ(dropping.forwardedCount(), 0u);
    EXPECT_EQ(simulator_.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, ProxyRouteTest, kRoutes, CaseName{});

// Two proxies leaving from two addresses are two clients to the simulator's limit.
TEST(ProxySourceAddress, ProxiesOfDifferentSourcesAreLimitedApart) {
    // limitPages = 2 lets each source address fetch two pages. The third request through the first
    // proxy gets 302, while the second proxy's address is still served.
    sim::SearchSimulator simulator(sim::SimulatorOptions{.limitPages = 2});
    simulator.start();
    TestProxy first(ProxyOptions{.sourceAddress = "127.0.0.2"});
    TestProxy second(ProxyOptions{.sourceAddress = "127.0.0.3"});
    const std::string page = simulator.baseUrl() + "/s?wd=a";
    EXPECT_EQ(CurlGet(page, {.proxy = first.url()}).status, 200);
    EXPECT_EQ(CurlGet(page, {.proxy = first.url()}).status, 200);
    EXPECT_EQ(CurlGet(page, {.proxy = first.url()}).status, 302);
    EXPECT_EQ(CurlGet(page, {.proxy = second.url()}).status, 200);
    // A limited request still counts as forwarded, so the first proxy counts all three.
    EXPECT_EQ(first.forwardedCount(), 3u);
    EXPECT_EQ(second.forwardedCount(), 1u);
}

}  // namespace
}  // namespace tavrinel::test_support
