// An https server with a self-signed certificate: the request client ignores the certificate
// error, the page fetch refuses the page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/http_request_client.h"
#include "net/page_fetcher.h"
#include "test_paths.h"

namespace tavrinel::net {
namespace {

// SetUp binds an ephemeral loopback port and runs listen on its own thread; TearDown stops the
// server and joins that thread.
class SelfSignedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // False when the certificate or key file could not be loaded.
        ASSERT_TRUE(server_.is_valid()) << "certificate fixtures not loaded";
        server_.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secret page", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that is already running.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void TearDown() override {
        // stop() must come before join, or listen_after_bind never returns.
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/secure"; }

    httplib::SSLServer server_{TAVRINEL_NET_FIXTURES_DIR "/self-signed-cert.pem",
                               TAVRINEL_NET_FIXTURES_DIR "/self-signed-key.pem"};
    int port_ = 0;
    std::thread thread_;
};

TEST_F(SelfSignedServer, RequestClientIgnoresTheCertificateError) {
    HttpRequestOptions options;
    EXPECT_EQ(HttpRequestClient::request(url(), options), "secret page");
    EXPECT_EQ(options.status, 200);
}

// With checkCertificates set, the self-signed certificate makes the exchange fail: an empty body
// and a nonzero curl code.
TEST_F(SelfSignedServer, RequestClientChecksWhenAsked) {
    HttpRequestOptions options;
    options.checkCertificates = true;
    const FetchResult answer = HttpRequestClient::requestWithOutcome(url(), options);
    EXPECT_EQ(answer.body, "");
    EXPECT_NE(answer.outcome.curlCode, 0);
}

// PageFetcher has no option to skip verification, so this fetch gives "".
TEST_F(SelfSignedServer, PageFetchRefusesThePage) { EXPECT_EQ(PageFetcher::fetch(url()), ""); }

// A new object verifies certificates by default, so the first send fails with status 0. After
// errors are set to be ignored, it is reopened and the same URL succeeds.
TEST_F(SelfSignedServer, RequestObjectChecksCertificatesUnlessTold) {
    const auto object = RequestObject::create();
    ASSERT_TRUE(object->open("GET", url()));
    EXPECT_FALSE(object->send(""));
    EXPECT_EQ(object->status(), 0);
    ASSERT_TRUE(object->setIgnoredCertificateErrors(RequestObject::kIgnoreAllCertificateErrors));
    ASSERT_TRUE(object->open("GET", url()));
    EXPECT_TRUE(object->send(""));
    EXPECT_EQ(object->responseBody(), "secret page");
}

}  // namespace
}  // namespace tavrinel::net
