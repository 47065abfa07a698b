// Misbehaving servers against both clients: each transfer must end within its limit, with
// memory bounded by the caps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/fetch_limits.h"
#include "net/http_request_client.h"
#include "net/page_fetcher.h"
#include "raw_http_server.h"

namespace tavrinel::net {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using test_support::RawHttpServer;

// Slack on top of a limit for scheduling and curl's once-a-second speed checks.
constexpr auto kSlack = 3s;
// Slack for scheduling alone, on a loaded machine or under the sanitizers.
constexpr auto kSchedulingSlack = 750ms;

FetchLimits SmallLimits() {
    FetchLimits limits;
    limits.maxRedirects = 3;
    limits.connectTimeout = 2s;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedTime = 1s;
    limits.totalTimeout = 20s;
    limits.maxBodyBytes = 64 * 1024;
    limits.maxHeaderBytes = 16 * 1024;
    return limits;
}

class Stopwatch {
  public:
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start_);
    }

  private:
    steady_clock::time_point start_ = steady_clock::now();
};

TEST(FetchLimits, DefaultsAreTheDocumentedOnes) {
    const FetchLimits limits;
    EXPECT_EQ(limits.maxRedirects, 10);
    EXPECT_EQ(limits.connectTimeout, 30s);
    EXPECT_EQ(limits.lowSpeedBytesPerSecond, 100);
    EXPECT_EQ(limits.lowSpeedTime, 60s);
    EXPECT_EQ(limits.totalTimeout, 300s);
    EXPECT_EQ(limits.maxBodyBytes, 64u * 1024 * 1024);
    EXPECT_EQ(limits.maxHeaderBytes, 256u * 1024);
}

TEST(PageFetcherLimits, EndlessBodyEndsAtTheBodyCap) {
    RawHttpServer server(test_support::EndlessBody());
    const FetchLimits limits = SmallLimits();
    const Stopwatch stopwatch;
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_LT(stopwatch.elapsed(), limits.totalTimeout);
    EXPECT_EQ(body.size(), limits.maxBodyBytes);
    EXPECT_EQ(body, std::string(limits.maxBodyBytes, 'x'));
    EXPECT_EQ(outcome.cutBy, TransferLimit::kBodyBytes);
    EXPECT_EQ(outcome.httpStatus, 200);
}

TEST(PageFetcherLimits, HeaderFloodEndsAtTheHeaderCap) {
    RawHttpServer server(test_support::HeaderFlood());
    const FetchLimits limits = SmallLimits();
    const Stopwatch stopwatch;
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_EQ(body, "");
    EXPECT_LT(stopwatch.elapsed(), limits.totalTimeout);
    EXPECT_EQ(outcome.cutBy, TransferLimit::kHeaderBytes);
}

TEST(PageFetcherLimits, SlowTrickleEndsByTheLowSpeedLimit) {
    RawHttpServer server(test_support::Trickle(250ms));  // 4 bytes a second, below 100
    const FetchLimits limits = SmallLimits();
    const Stopwatch stopwatch;
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_LT(stopwatch.elapsed(), limits.lowSpeedTime + kSlack);
    EXPECT_FALSE(body.empty());  // what arrived is kept
    EXPECT_EQ(body, std::string(body.size(), 'x'));
    EXPECT_EQ(outcome.cutBy, TransferLimit::kTime);
}

TEST(PageFetcherLimits, TrickleAboveTheLowSpeedLimitEndsByTheTotalTimeout) {
    RawHttpServer server(test_support::Trickle(20ms));  // about 50 bytes a second
    FetchLimits limits = SmallLimits();
    limits.lowSpeedBytesPerSecond = 1;
    limits.lowSpeedTime = 30s;
    limits.totalTimeout = 1500ms;
    const Stopwatch stopwatch;
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_GE(stopwatch.elapsed(), limits.totalTimeout - 100ms);  // curl's clock rounds
    EXPECT_LT(stopwatch.elapsed(), limits.totalTimeout + kSlack);
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(outcome.cutBy, TransferLimit::kTime);
}

TEST(PageFetcherLimits, SilentServerEndsByTheLowSpeedLimit) {
    RawHttpServer server(test_support::NeverAnswer());
    const FetchLimits limits = SmallLimits();
    const Stopwatch stopwatch;
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_EQ(body, "");
    EXPECT_LT(stopwatch.elapsed(), limits.lowSpeedTime + kSlack);
    EXPECT_EQ(outcome.cutBy, TransferLimit::kTime);
}

TEST(PageFetcherLimits, RedirectLoopEndsAfterMaxRedirects) {
    RawHttpServer server(test_support::RedirectLoop());
    const FetchLimits limits = SmallLimits();
    const auto [body, outcome] = PageFetcher::fetchWithOutcome(server.url("/"), limits);
    EXPECT_EQ(body, "");
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(limits.maxRedirects) + 1);
    EXPECT_EQ(outcome.cutBy, TransferLimit::kRedirects);
    EXPECT_EQ(outcome.httpStatus, 302);
}

// The request client, bounded through its request object.
class RequestClientLimits : public ::testing::Test {
  protected:
    RequestClientLimits() {
        object_->setLimits(SmallLimits());
        options_.requestObject = object_;
        options_.timeoutSeconds = 1;
    }

    // Requests the URL and checks that the exchange counted as failed, cut by the limit.
    void expectFailedExchange(const std::string& url, TransferLimit cutBy) {
        const auto [body, outcome] = HttpRequestClient::requestWithOutcome(url, options_);
        EXPECT_EQ(body, "");
        EXPECT_EQ(options_.status, 0);
        EXPECT_EQ(options_.responseHeaders, "");
        EXPECT_EQ(object_->responseBody().size(), 0u);
        EXPECT_EQ(outcome.cutBy, cutBy);
        EXPECT_FALSE(outcome.curlMessage.empty());
    }

    std::shared_ptr<RequestObject> object_ = RequestObject::create();
    HttpRequestOptions options_;
};

TEST_F(RequestClientLimits, EndlessBodyFailsAtTheBodyCap) {
    RawHttpServer server(test_support::EndlessBody());
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kBodyBytes);
    EXPECT_LT(stopwatch.elapsed(), SmallLimits().totalTimeout);
}

TEST_F(RequestClientLimits, HeaderFloodFailsAtTheHeaderCap) {
    RawHttpServer server(test_support::HeaderFlood());
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kHeaderBytes);
    EXPECT_LT(stopwatch.elapsed(), SmallLimits().totalTimeout);
}

TEST_F(RequestClientLimits, SlowTrickleFailsAfterTheReceiveTimeout) {
    RawHttpServer server(test_support::Trickle(1500ms));  // slower than 1 byte a second
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kTime);
    // The head and a first byte come at once, then nothing for 1.5 s: the 1 s receive timeout
    // ends it within the second that curl's progress calls may lag behind.
    EXPECT_GE(stopwatch.elapsed(), 1s - 100ms);
    EXPECT_LT(stopwatch.elapsed(), 1s + 1s + kSchedulingSlack);
}

TEST_F(RequestClientLimits, ReceiveTimeoutCountsFromTheLastByte) {
    RawHttpServer server(test_support::Trickle(700ms));  // a byte well within each 1 s
    FetchLimits limits = SmallLimits();
    limits.totalTimeout = 2500ms;
    object_->setLimits(limits);
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kTime);
    EXPECT_GE(stopwatch.elapsed(), limits.totalTimeout - 100ms);  // not the receive timeout
}

TEST_F(RequestClientLimits, HeadersOnlyEndsOnceTheHeadersAreIn) {
    RawHttpServer server(test_support::Trickle(500ms));  // 2 bytes a second, for ever
    options_.timeoutSeconds = 30;
    options_.headersOnly = true;
    const Stopwatch stopwatch;
    const auto [body, outcome] = HttpRequestClient::requestWithOutcome(server.url("/"), options_);
    EXPECT_LT(stopwatch.elapsed(), 1s + kSchedulingSlack);
    EXPECT_TRUE(outcome.completed()) << outcome.curlMessage;
    EXPECT_EQ(options_.status, 200);
    EXPECT_EQ(body, "");
    const std::string request = server.requests().at(0);
    EXPECT_TRUE(request.starts_with("GET / ")) << request;  // still a GET, not a HEAD
}

TEST_F(RequestClientLimits, HeadersOnlyWithRedirectsOffEndsAtTheHeaderBlock) {
    // A redirect whose body never comes: its headers are all a link resolution needs.
    RawHttpServer server([](test_support::RawConnection& connection) {
        if (!connection.readRequest().empty() &&
            connection.send("HTTP/1.1 302 Found\r\nLocation: http://a.cn/\r\n"
                            "Content-Length: 100\r\n\r\n")) {
            connection.waitForPeerClose();
        }
    });
    options_.timeoutSeconds = 30;
    options_.headersOnly = true;
    options_.noRedirect = true;
    const Stopwatch stopwatch;
    const auto [body, outcome] = HttpRequestClient::requestWithOutcome(server.url("/"), options_);
    EXPECT_LT(stopwatch.elapsed(), 1s + kSchedulingSlack);
    EXPECT_TRUE(outcome.completed()) << outcome.curlMessage;
    EXPECT_EQ(options_.status, 302);
    EXPECT_EQ(options_.responseHeaders, "Location: http://a.cn/\r\nContent-Length: 100\r\n");
}

TEST_F(RequestClientLimits, TrickleFailsAtTheTotalTimeout) {
    FetchLimits limits = SmallLimits();
    limits.totalTimeout = 1500ms;
    object_->setLimits(limits);
    options_.timeoutSeconds = 30;
    RawHttpServer server(test_support::Trickle(20ms));
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kTime);
    EXPECT_LT(stopwatch.elapsed(), limits.totalTimeout + kSlack);
}

TEST_F(RequestClientLimits, SilentServerFailsAfterTheReceiveTimeout) {
    RawHttpServer server(test_support::NeverAnswer());
    options_.timeoutSeconds = 2;
    const Stopwatch stopwatch;
    expectFailedExchange(server.url("/"), TransferLimit::kTime);
    EXPECT_GE(stopwatch.elapsed(), 2s - 100ms);
    EXPECT_LT(stopwatch.elapsed(), 2s + kSlack);
}

TEST_F(RequestClientLimits, RedirectLoopFailsAfterMaxRedirects) {
    RawHttpServer server(test_support::RedirectLoop());
    expectFailedExchange(server.url("/"), TransferLimit::kRedirects);
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(SmallLimits().maxRedirects) + 1);
}

TEST_F(RequestClientLimits, RedirectLoopWithRedirectsOffGivesTheFirst302) {
    RawHttpServer server(test_support::RedirectLoop());
    options_.noRedirect = true;
    HttpRequestClient::request(server.url("/"), options_);
    EXPECT_EQ(options_.status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tavrinel::net
