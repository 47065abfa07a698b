#include <gtest/gtest.h>

#include <string>

#include "net/page_fetcher.h"
#include "raw_http_server.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::ReplyInTurn;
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

// A desktop Chrome's navigation, header by header in its order; Sec-Fetch-Site follows the
// Referer. curl adds Host first and the cookie it keeps before the lines it is given.
TEST(PageRequestStyle, BrowserLikeHeadersComeInChromesOrder) {
    RawHttpServer server(
        ReplyInTurn({Response("HTTP/1.1 200 OK", "root", "Set-Cookie: ORDER=1; Path=/order\r\n"),
                     Response("HTTP/1.1 200 OK", "page")}));
    PageRequestStyle style;
    style.browserLike = true;
    ASSERT_EQ(PageFetcher::fetchStyled(server.url("/order"), style).body, "root");
    style.referer = server.url("/order");
    ASSERT_EQ(PageFetcher::fetchStyled(server.url("/order/s?wd=a"), style).body, "page");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const auto navigation = [&](std::string_view site, const std::string& referer) {
        return "Upgrade-Insecure-Requests: 1\r\nUser-Agent: " + std::string(kBrowserUserAgent) +
               "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,"
               "image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7\r\n"
               "Sec-Fetch-Site: " +
               std::string(site) +
               "\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\nSec-Fetch-Dest: "
               "document\r\n" +
               referer + "Accept-Encoding: gzip, deflate, br, zstd\r\n" +
               "Accept-Language: zh-CN,zh;q=0.9\r\n\r\n";
    };
    EXPECT_EQ(requests[0], "GET /order HTTP/1.1\r\n" + host + navigation("none", ""));
    EXPECT_EQ(requests[1],
              "GET /order/s?wd=a HTTP/1.1\r\n" + host + "Cookie: ORDER=1\r\n" +
                  navigation("same-origin", "Referer: " + server.url("/order") + "\r\n"));
}

}  // namespace
}  // namespace tavrinel::net
