/*
 * Checks PageFetcher::fetch, which takes only a URL and returns the body as a string, against a
 * local RawHttpServer. The tests cover the exact bytes of its HTTP/1.0 request, the canonical form
 * of the target, redirect handling, partial bodies and URLs refused without connecting. They also
 * cover a cookie store that persists across fetches and is shared between threads. Every failure
 * shows up as an empty string.
 */
#include "net/page_fetcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "raw_http_server.h"
#include "support/case_name.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::ReplyInTurn;
using test_support::Response;

TEST(PageFetcher, SendsAPlainHttp10GetWithItsOwnTwoHeaders) {
    RawHttpServer server(Reply(Response("HTTP/1.0 200 OK", "page")));
    EXPECT_EQ(PageFetcher::fetch(server.url("/s?wd=a")), "page");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The whole request is compared byte for byte, so any extra header would fail this test.
    EXPECT_EQ(requests[0],
              "GET /s?wd=a HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                  "Accept: */*\r\n\r\n");
}

// One target case: the path appended to the server address, and the request line the server must
// receive.
struct TargetCase {
    const char* name;
    std::string path;         // after the server's address
    std::string requestLine;  // as the server must see it
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class PageFetcherTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PageFetcherTargetTest, RequestLineCarriesTheCanonicalTarget) {
    RawHttpServer server(Reply(Response("HTTP/1.0 200 OK", "page")));
    EXPECT_EQ(PageFetcher::fetch(server.url(GetParam().path)), "page");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), GetParam().requestLine);
}

// Taken together, the cases show that the fragment is dropped, "." and ".." segments are resolved,
// bytes above 0x7F are percent-encoded in upper-case hex, and existing escapes are left as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Targets, PageFetcherTargetTest,
    ::testing::Values(TargetCase{"FragmentNotSent", "/p?q=1#results", "GET /p?q=1 HTTP/1.0"},
                      TargetCase{"DotSegmentsResolved", "/a/./b/../c", "GET /a/c HTTP/1.0"},
                      TargetCase{"HighBytesPercentEncoded", "/\xD6\xD0?wd=\xD6\xD0",
                                 "GET /%D6%D0?wd=%D6%D0 HTTP/1.0"},
                      TargetCase{"PercentEncodingUntouched", "/s?wd=%E4%B8%AD&pn=10",
                                 "GET /s?wd=%E4%B8%AD&pn=10 HTTP/1.0"}),
    test_support::CaseName());

TEST(PageFetcher, ReturnsTheBodyOfAnErrorPage) {
    RawHttpServer server(Reply(Response("HTTP/1.0 404 Not Found", "<h1>missing</h1>")));
    // A non-2xx status still returns the page body.
    EXPECT_EQ(PageFetcher::fetch(server.url("/gone")), "<h1>missing</h1>");
}

struct RedirectCase {
    const char* name;
    std::string statusLine;
    std::string location;  // "{root}" stands for the server's address
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class PageFetcherRedirectTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(PageFetcherRedirectTest, ReturnsTheBodyOfThePageRedirectedTo) {
    const RedirectCase& c = GetParam();
    std::string location = c.location;
    // The handler captures location by reference, so the rewrite at 629 is what gets sent; the
    // port is only known once the server exists.
    RawHttpServer server([&](test_support::RawConnection& connection) {
        const std::string request = connection.readRequest();
        if (request.starts_with("GET /final ")) {
            connection.send(Response("HTTP/1.0 200 OK", "final page"));
        } else if (!request.empty()) {
            connection.send(Response(c.statusLine, "moved", "Location: " + location + "\r\n"));
        }
    });
    if (location.starts_with("{root}")) {
        // 6 is the length of "{root}", and url("") is the server's base, so "{root}/final#top"
        // becomes that base plus "/final#top".
        location = server.url("") + location.substr(6);
    }
    EXPECT_EQ(PageFetcher::fetch(server.url("/start")), "final page");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].starts_with("GET /final HTTP/1.0\r\n")) << requests[1];
}

// 301, 302, 303 and 307 are all followed. The absolute Location with a fragment and the relative
// "final" both lead to GET /final.
INSTANTIATE_TEST_SUITE_P(
    Redirects, PageFetcherRedirectTest,
    ::testing::Values(RedirectCase{"Found", "HTTP/1.0 302 Found", "/final"},
                      RedirectCase{"MovedAbsolute", "HTTP/1.0 301 Moved", "{root}/final#top"},
                      RedirectCase{"SeeOther", "HTTP/1.0 303 See Other", "final"},
                      RedirectCase{"Temporary", "HTTP/1.1 307 Temporary", "/final"}),
    test_support::CaseName());

TEST(PageFetcher, RedirectToAnotherSchemeGivesNothing) {
    RawHttpServer server(
        Reply(Response("HTTP/1.0 302 Found", "moved", "Location: file:///etc/passwd\r\n")));
    // A Location with a scheme other than http gives "", not the target's contents.
    EXPECT_EQ(PageFetcher::fetch(server.url("/start")), "");
}

TEST(PageFetcher, ConnectionBrokenMidBodyGivesThePartReceived) {
    RawHttpServer server(
        Reply("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b')));
    // Content-Length promises 100 bytes, but the connection closes after 40, and those 40 are
    // returned.
    EXPECT_EQ(PageFetcher::fetch(server.url("/")), std::string(40, 'b'));
}

TEST(PageFetcher, UnreachablePortGivesNothing) {
    EXPECT_EQ(PageFetcher::fetch(test_support::UnusedLoopbackUrl()), "");
}

TEST(PageFetcher, RefusedUrlsMakeNoRequest) {
    RawHttpServer server(Reply(Response("HTTP/1.0 200 OK", "page")));
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(PageFetcher::fetch(""), "");
    EXPECT_EQ(PageFetcher::fetch("ftp://127.0.0.1:" + port + "/"), "");
    EXPECT_EQ(PageFetcher::fetch(server.url("/" + std::string(2048, 'p'))), "");
    EXPECT_EQ(server.connectionCount(), 0u);
    // The longest path still goes out.
    EXPECT_EQ(PageFetcher::fetch(server.url("/" + std::string(2047, 'p'))), "page");
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(PageFetcher, CookiesSetByOneFetchGoWithTheNext) {
    // Path-scoped, so that the cookie stays out of the other tests' requests in this process.
    RawHttpServer server(ReplyInTurn(
        {Response("HTTP/1.0 302 Found", "", "Set-Cookie: hop=1; Path=/jar\r\nLocation: /jar/b\r\n"),
         Response("HTTP/1.0 200 OK", "b", "Set-Cookie: sid=abc; Path=/jar\r\n"),
         Response("HTTP/1.0 200 OK", "c")}));
    EXPECT_EQ(PageFetcher::fetch(server.url("/jar/a")), "b");
    EXPECT_EQ(PageFetcher::fetch(server.url("/jar/c")), "c");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nCookie: hop=1\r\n"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("\r\nCookie: "), std::string::npos) << requests[2];
    EXPECT_NE(requests[2].find("sid=abc"), std::string::npos) << requests[2];
    // The third request, from a separate fetch, must carry both cookies, so the store persists
    // between calls.
    EXPECT_NE(requests[2].find("hop=1"), std::string::npos) << requests[2];
}

TEST(PageFetcher, ThreadsShareTheCookieStore) {
    RawHttpServer server([](test_support::RawConnection& connection) {
        const std::string request = connection.readRequest();
        const auto at = request.find("GET /shared/set/");
        if (at != std::string::npos) {
            // at + 16 skips "GET /shared/set/", and the name runs to the space before the version.
            // Example: "GET /shared/set/t1r2 HTTP/1.0" gives "t1r2".
            const std::string name = request.substr(at + 16, request.find(' ', at + 4) - at - 16);
            connection.send(
                Response("HTTP/1.0 200 OK", "set", "Set-Cookie: " + name + "=1; Path=/shared\r\n"));
        } else if (!request.empty()) {
            connection.send(Response("HTTP/1.0 200 OK", "read"));
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&server, i] {
            for (int round = 0; round < 5; ++round) {
                PageFetcher::fetch(
                    server.url("/shared/set/t" + std::to_string(i) + "r" + std::to_string(round)));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // This last fetch must carry all 20 cookies set by the four threads, so every thread's cookies
    // reached the one store.
    EXPECT_EQ(PageFetcher::fetch(server.url("/shared/read")), "read");
    const std::string last = server.requests().back();
    for (int i = 0; i < 4; ++i) {
        for (int round = 0; round < 5; ++round) {
            const std::string cookie = "t" + std::to_string(i) + "r" + std::to_string(round) + "=1";
            EXPECT_NE(last.find(cookie), std::string::npos) << cookie << " missing in " << last;
        }
    }
}

}  // namespace
}  // namespace tavrinel::net
