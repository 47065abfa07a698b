// What both clients report beside the body: curl's code and message, the status, the URL the
// redirects led to. The limits that cut a transfer are checked in bounded_transfer_test.
#include <gtest/gtest.h>

#include <string>

#include "net/http_request_client.h"
#include "net/page_fetcher.h"
#include "raw_http_server.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::Response;

// curl's codes as TransferOutcome carries them.
constexpr int kCurlOk = 0;
constexpr int kCurlMalformedUrl = 3;
constexpr int kCurlCouldNotConnect = 7;

TransferOutcome RequestOutcome(const std::string& url) {
    HttpRequestOptions options;
    return HttpRequestClient::requestWithOutcome(url, options).outcome;
}

TEST(TransferOutcome, RefusedConnectionGivesCurlsCodeAndMessage) {
    const std::string url = test_support::UnusedLoopbackUrl();
    for (const TransferOutcome& outcome :
         {PageFetcher::fetchWithOutcome(url).outcome, RequestOutcome(url)}) {
        EXPECT_EQ(outcome.curlCode, kCurlCouldNotConnect);
        EXPECT_NE(outcome.curlMessage.find("127.0.0.1"), std::string::npos) << outcome.curlMessage;
        EXPECT_EQ(outcome.httpStatus, 0);
        EXPECT_EQ(outcome.cutBy, TransferLimit::kNone);
        EXPECT_FALSE(outcome.completed());
    }
}

TEST(TransferOutcome, ErrorStatusComesWithACompletedTransfer) {
    RawHttpServer server(Reply(Response("HTTP/1.1 404 Not Found", "<h1>missing</h1>")));
    const FetchResult page = PageFetcher::fetchWithOutcome(server.url("/gone"));
    HttpRequestOptions options;
    const FetchResult request = HttpRequestClient::requestWithOutcome(server.url("/gone"), options);
    for (const FetchResult& result : {page, request}) {
        EXPECT_EQ(result.body, "<h1>missing</h1>");
        EXPECT_EQ(result.outcome.httpStatus, 404);
        EXPECT_EQ(result.outcome.curlCode, kCurlOk);
        EXPECT_EQ(result.outcome.curlMessage, "");
        EXPECT_EQ(result.outcome.finalUrl, server.url("/gone"));
        EXPECT_TRUE(result.outcome.completed());
    }
    EXPECT_EQ(options.status, 404);  // the out field says the same
}

TEST(TransferOutcome, FinalUrlIsWhereTheRedirectsLed) {
    RawHttpServer server([](test_support::RawConnection& connection) {
        const std::string request = connection.readRequest();
        if (request.starts_with("GET /final ")) {
            connection.send(Response("HTTP/1.1 200 OK", "final page"));
        } else if (!request.empty()) {
            connection.send(Response("HTTP/1.1 302 Found", "moved", "Location: /final\r\n"));
        }
    });
    const FetchResult page = PageFetcher::fetchWithOutcome(server.url("/start"));
    HttpRequestOptions options;
    const FetchResult request =
        HttpRequestClient::requestWithOutcome(server.url("/start"), options);
    for (const FetchResult& result : {page, request}) {
        EXPECT_EQ(result.body, "final page");
        EXPECT_EQ(result.outcome.finalUrl, server.url("/final"));
        EXPECT_EQ(result.outcome.httpStatus, 200);
    }
}

TEST(TransferOutcome, RefusedUrlIsAMalformedOneAndSendsNothing) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "page")));
    const TransferOutcome outcome =
        PageFetcher::fetchWithOutcome("ftp://127.0.0.1:" + std::to_string(server.port()) + "/")
            .outcome;
    EXPECT_EQ(outcome.curlCode, kCurlMalformedUrl);
    EXPECT_FALSE(outcome.curlMessage.empty());
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(TransferOutcome, NoRequestObjectSaysNothingWasSent) {
    HttpRequestOptions options;
    const FetchResult result = HttpRequestClient::requestWithOutcome(
        "http://127.0.0.1:1/", options, [] { return std::shared_ptr<RequestObject>(); });
    EXPECT_NE(result.outcome.curlCode, kCurlOk);
    EXPECT_FALSE(result.outcome.curlMessage.empty());
}

}  // namespace
}  // namespace tavrinel::net
