#include <gtest/gtest.h>

#include <string>

#include "net/page_fetcher.h"
#include "raw_http_server.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::Response;

TEST(PageRequestStyle, TheDefaultStyleIsTheOldFetchOnTheWire) {
    RawHttpServer server(Reply(Response("HTTP/1.0 200 OK", "page")));
    EXPECT_EQ(PageFetcher::fetch(server.url("/s?wd=a")), "page");
    EXPECT_EQ(PageFetcher::fetchStyled(server.url("/s?wd=a"), {}).body, "page");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);
}

TEST(PageRequestStyle, OldStyleTakesAnotherUserAgentOnly) {
    RawHttpServer server(Reply(Response("HTTP/1.0 200 OK", "page")));
    PageRequestStyle style;
    style.userAgent = "TestAgent/2";
    style.referer = "http://ignored.example/";  // a browser-like request's only
    EXPECT_EQ(PageFetcher::fetchStyled(server.url("/s"), style).body, "page");
    EXPECT_EQ(server.requests().at(0),
              "GET /s HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nUser-Agent: TestAgent/2\r\nAccept: */*\r\n\r\n");
}

TEST(PageRequestStyle, BrowserLikeRequestAndCompressedBody) {
    const std::string gzipped(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x7b\xb2\xbb\xeb\xe9\x92\x95\xcf\x67\xb5\xbc\x5c"
        "\xb8\xf5\xe5\xdc\x45\x00\xfd\x89\x8b\xf8\x0f\x00\x00\x00",
        36);
    RawHttpServer server(
        Reply(Response("HTTP/1.1 200 OK", gzipped,
                       "Content-Encoding: gzip\r\nSet-Cookie: BAIDUID=1; Path=/styled\r\n")));
    PageRequestStyle style;
    style.browserLike = true;
    style.referer = "http://127.0.0.1/s?wd=a";
    const FetchResult fetched = PageFetcher::fetchStyled(server.url("/styled"), style);
    EXPECT_EQ(fetched.body, "今天的页面") << "decoded by the fetch";
    const std::string request = server.requests().at(0);
    EXPECT_TRUE(request.starts_with("GET /styled HTTP/1.1\r\n")) << request;
    for (const std::string& line : {"\r\nUser-Agent: " + std::string(kBrowserUserAgent) + "\r\n",
                                    std::string("\r\nAccept: text/html,application/xhtml+xml"),
                                    std::string("\r\nAccept-Language: zh-CN,zh;q=0.9\r\n"),
                                    std::string("\r\nAccept-Encoding: "), std::string("gzip"),
                                    std::string("\r\nReferer: http://127.0.0.1/s?wd=a\r\n")}) {
        EXPECT_NE(request.find(line), std::string::npos) << line << " in " << request;
    }
    EXPECT_TRUE(PageFetcher::holdsCookieFor("127.0.0.1"));
    EXPECT_FALSE(PageFetcher::holdsCookieFor("www.baidu.com"));
}

}  // namespace
}  // namespace tavrinel::net
