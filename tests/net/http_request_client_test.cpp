/*
 * Runs HttpRequestClient::request against a local RawHttpServer that records the raw bytes of each
 * request, so tests can compare request lines, header order and bodies exactly. Each test fills an
 * HttpRequestOptions, calls request, and then checks two things: the returned body, and the fields
 * request writes back into the same options object (completed header block, cookies, newCookies,
 * responseHeaders, status). Parameterised suites cover header blocks, cookie merging and proxy
 * credentials. Plain tests cover method numbers, bodies, timeouts on a RequestObject, redirects,
 * failed sends and threads that each use their own object.
 */
#include "net/http_request_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "raw_http_server.h"
#include "raw_request.h"
#include "support/case_name.h"

namespace tavrinel::net {
namespace {

using namespace std::chrono_literals;
using test_support::RawHttpServer;
using test_support::Reply;
using test_support::Response;
using test_support::SplitRequest;

// The default User-Agent and Content-Type lines the cases expect the client to add when the
// caller's block has no such line.
const std::string kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kContentType = "Content-Type: application/x-www-form-urlencoded";

// Replaces every "{url}" in the text by the URL.
std::string WithUrl(std::string text, const std::string& url) {
    for (auto at = text.find("{url}"); at != std::string::npos; at = text.find("{url}")) {
        text.replace(at, 5, url);
    }
    return text;
}

// The header lines a server received after curl's own Host line, which comes first.
std::vector<std::string> HeadersAfterHost(const std::string& raw) {
    // EXPECT is used rather than ASSERT because the function returns a value. An empty request
    // still yields an empty list, which then fails the caller's comparison.
    auto lines = SplitRequest(raw).headerLines;
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        // Only the prefix is checked, because every server listens on its own port.
        EXPECT_TRUE(lines.front().starts_with("Host: 127.0.0.1:")) << lines.front();
        // Dropping Host lets each case list only the lines that come from the options and the
        // defaults.
        lines.erase(lines.begin());
    }
    return lines;
}

// One row of the header suite: the caller's extraHeaders and cookies, the block the client must
// write back into options.extraHeaders, and the header lines the server must receive.
struct HeaderCase {
    const char* name;
    std::string extraHeaders;
    std::string cookies;
    // Lines are joined by CRLF with no trailing CRLF. The caller's lines stay verbatim, including
    // malformed ones, and the missing defaults follow them.
    std::string completedBlock;       // "{url}": the requested URL
    std::vector<std::string> onWire;  // after Host, in order
};

// gtest calls PrintTo to show a parameter in failure messages; printing only the name keeps those
// messages short.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class RequestHeadersTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RequestHeadersTest, BlockCompletedAndSentInOrder) {
    const HeaderCase& c = GetParam();
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    const std::string url = server.url("/r?id=1");
    HttpRequestOptions options;
    options.extraHeaders = c.extraHeaders;
    options.cookies = c.cookies;
    // request rewrites options.extraHeaders in place, so after the call it holds the completed
    // block that the next line checks.
    EXPECT_EQ(HttpRequestClient::request(url, options), "ok");
    EXPECT_EQ(options.extraHeaders, WithUrl(c.completedBlock, url));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The query string must reach the request line unchanged.
    EXPECT_EQ(SplitRequest(requests[0]).requestLine, "GET /r?id=1 HTTP/1.1");
    std::vector<std::string> expected;
    for (const std::string& line : c.onWire) {
        // Each expected wire line gets the real URL in place of the placeholder, because Referer
        // defaults to the requested URL.
        expected.push_back(WithUrl(line, url));
    }
    EXPECT_EQ(HeadersAfterHost(requests[0]), expected);
}

// Taken together, the cases show these rules. The defaults are Accept, Referer, Accept-Language,
// User-Agent and Content-Type, each added only when no line of that exact-case name exists, and
// X-Referer is enough to suppress Referer. A Cookie line goes first on the wire. Lines with no
// name, and lines containing a bare LF, stay in the block but are not sent. Blanks around a value
// are trimmed on the wire, so "X-A:  1 " arrives as "X-A: 1".
INSTANTIATE_TEST_SUITE_P(
    Blocks, RequestHeadersTest,
    ::testing::Values(
        HeaderCase{
            "EmptyGetsTheFiveDefaults",
            "",
            "",
            "Accept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n" + kUserAgent + "\r\n" +
                kContentType,
            {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        HeaderCase{"OwnUserAgentKeptFirst",
                   "User-Agent: X",
                   "",
                   "User-Agent: X\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n" +
                       kContentType,
                   {"User-Agent: X", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
                    kContentType}},
        // The presence test is case-sensitive, so the default is added; on the wire the later
        // value replaces the earlier header of that name, as the platform object does.
        HeaderCase{
            "LowerCaseUserAgentDoesNotCount",
            "user-agent: X",
            "",
            "user-agent: X\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n" +
                kUserAgent + "\r\n" + kContentType,
            {kUserAgent, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kContentType}},
        HeaderCase{
            "XRefererCountsAsReferer",
            "X-Referer: a",
            "",
            "X-Referer: a\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n" + kUserAgent + "\r\n" +
                kContentType,
            {"X-Referer: a", "Accept: */*", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        HeaderCase{"CookieFirstThenOwnLinesThenDefaults",
                   "X-One: 1\r\nAccept: text/html",
                   "a=1;  b=2",
                   "X-One: 1\r\nAccept: text/html\r\nReferer: {url}\r\nAccept-Language: "
                   "zh-cn\r\n" +
                       kUserAgent + "\r\n" + kContentType,
                   {"Cookie: a=1;  b=2", "X-One: 1", "Accept: text/html", "Referer: {url}",
                    "Accept-Language: zh-cn", kUserAgent, kContentType}},
        HeaderCase{"LinesWithoutNameHaveNoEffect",
                   "NoColon\r\n\r\n: v\r\nX-A:  1 ",
                   "",
                   "NoColon\r\n\r\n: v\r\nX-A:  1 \r\nAccept: */*\r\nReferer: "
                   "{url}\r\nAccept-Language: zh-cn\r\n" +
                       kUserAgent + "\r\n" + kContentType,
                   {"X-A: 1", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent,
                    kContentType}},
        HeaderCase{"EmptyValueSentEmpty",
                   "X-Empty:",
                   "",
                   "X-Empty:\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n" +
                       kUserAgent + "\r\n" + kContentType,
                   {"X-Empty:", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
                    kUserAgent, kContentType}},
        // A bare LF inside a line would smuggle a header of its own in: the line is refused.
        HeaderCase{
            "LineWithBareLfRefused",
            "X-A: 1\nInjected: yes",
            "",
            "X-A: 1\nInjected: yes\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: "
            "zh-cn\r\n" +
                kUserAgent + "\r\n" + kContentType,
            {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}}),
    test_support::CaseName());

// The first call writes its completed block, Referer included, back into options. Because that
// block now has a Referer, the second call adds none and resends the first URL as its Referer.
TEST(HttpRequestClient, CompletedBlockSendsItsRefererAgainOnReuse) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    HttpRequestOptions options;
    HttpRequestClient::request(server.url("/first"), options);
    HttpRequestClient::request(server.url("/second"), options);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(SplitRequest(requests[1]).requestLine, "GET /second HTTP/1.1");
    EXPECT_NE(requests[1].find("\r\nReferer: " + server.url("/first") + "\r\n"), std::string::npos);
}

TEST(HttpRequestClient, MethodNumberPicksTheMethod) {
    // 0, 1 and 2 select GET, POST and HEAD; any other number, such as 3 or -1, falls back to GET.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "GET"}, {1, "POST"}, {2, "HEAD"}, {3, "GET"}, {-1, "GET"}};
    for (const auto& [method, name] : cases) {
        // The reply has no body and Content-Length 0, so it is also complete for HEAD. A fresh
        // server per case keeps requests() to this case's single request.
        RawHttpServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
        HttpRequestOptions options;
        options.method = method;
        HttpRequestClient::request(server.url("/m"), options);
        EXPECT_EQ(options.status, 200) << method;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << method;
        EXPECT_EQ(SplitRequest(requests[0]).requestLine, name + " /m HTTP/1.1") << method;
    }
}

TEST(HttpRequestClient, SendsTheBytesBodyOverTheText) {
    struct BodyCase {
        std::string textBody;
        std::string byteBody;
        std::string sent;
    };
    // The first case needs the explicit length 7 because of the embedded NUL. Together the cases
    // show that a non-empty byteBody is sent in place of textBody, that high bytes in textBody go
    // out as they are, and that an empty body goes out with Content-Length: 0.
    const std::vector<BodyCase> cases = {
        {"text", std::string("b\0y\xFFtes", 7), std::string("b\0y\xFFtes", 7)},
        {"k=\xD6\xD0", "", "k=\xD6\xD0"},
        {"", "", ""}};
    for (const BodyCase& c : cases) {
        RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
        HttpRequestOptions options;
        options.method = 1;
        options.textBody = c.textBody;
        options.byteBody = c.byteBody;
        HttpRequestClient::request(server.url("/post"), options);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto request = SplitRequest(requests[0]);
        EXPECT_EQ(request.body, c.sent);
        const auto& lines = request.headerLines;
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Content-Length: " + std::to_string(c.sent.size())),
                  lines.end());
        // Exactly one Content-Type line must appear: the default from the completed block, even on
        // POST.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const auto& l) { return l.starts_with("Content-Type:"); }),
                  1);
    }
}

TEST(HttpRequestClient, TimeoutsSetOnTheRequestObject) {
    struct TimeoutCase {
        std::int32_t timeoutSeconds;
        std::optional<std::chrono::milliseconds> perPhase;  // nothing: timeouts left alone
    };
    // The rules are as follows. 0 or a negative other than -1 gives 15000 ms per phase, and n > 0
    // gives n * 1000 ms. -1 leaves the object's timeouts alone. 2147484 s would be 2147484000 ms,
    // above the 32-bit limit of 2147483647, so the limit itself is set.
    const std::vector<TimeoutCase> cases = {
        {0, 15000ms},
        {-5, 15000ms},
        {2, 2000ms},
        {-1, std::nullopt},
        // Too large for 32-bit milliseconds: capped instead of wrapping round.
        {2147484, std::chrono::milliseconds{2147483647}}};
    // Set before each request, so that one left alone shows. Long enough that a
    // busy machine never trips them: the request itself must still succeed.
    const PhaseTimeouts before{11001ms, 11002ms, 11003ms, 11004ms};
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    for (const TimeoutCase& c : cases) {
        // A fresh object per case ensures the values seen afterwards come only from `before` and
        // this one request.
        const auto object = RequestObject::create();
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->setTimeouts(before));
        HttpRequestOptions options;
        options.timeoutSeconds = c.timeoutSeconds;
        options.requestObject = object;
        HttpRequestClient::request(server.url("/t"), options);
        EXPECT_EQ(options.status, 200) << c.timeoutSeconds;
        const PhaseTimeouts expected =
            c.perPhase ? PhaseTimeouts{*c.perPhase, *c.perPhase, *c.perPhase, *c.perPhase} : before;
        EXPECT_EQ(object->timeouts(), expected) << c.timeoutSeconds;
    }
}

// A second call with -1 must not reset what the first call set: receive stays at 2000 ms from
// timeoutSeconds 2. The same object serves both requests.
TEST(HttpRequestClient, GivenObjectStaysUsableAndKeepsItsTimeouts) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    const auto object = RequestObject::create();
    HttpRequestOptions options;
    options.requestObject = object;
    options.timeoutSeconds = 2;
    EXPECT_EQ(HttpRequestClient::request(server.url("/1"), options), "ok");
    options.timeoutSeconds = -1;
    EXPECT_EQ(HttpRequestClient::request(server.url("/2"), options), "ok");
    EXPECT_EQ(object->timeouts().receive, 2000ms);
    EXPECT_EQ(object->status(), 200);
    EXPECT_EQ(server.requests().size(), 2u);
}

// One merge case: the cookies sent, the raw Set-Cookie header lines the server returns, the merged
// cookies written back, and the newCookies string.
struct CookieCase {
    const char* name;
    std::string cookies;
    std::string setCookieLines;  // raw response header lines
    std::string cookiesAfter;
    std::string newCookies;
};

void PrintTo(const CookieCase& c, std::ostream* os) { *os << c.name; }

class ResponseCookiesTest : public ::testing::TestWithParam<CookieCase> {};

TEST_P(ResponseCookiesTest, CookiesMergedFromTheResponse) {
    const CookieCase& c = GetParam();
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok", c.setCookieLines)));
    HttpRequestOptions options;
    options.cookies = c.cookies;
    // Preset so that a case expecting "" proves newCookies is overwritten, not appended to.
    options.newCookies = "stale=1";
    HttpRequestClient::request(server.url("/c"), options);
    EXPECT_EQ(options.status, 200);
    EXPECT_EQ(options.cookies, c.cookiesAfter);
    EXPECT_EQ(options.newCookies, c.newCookies);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The Cookie line carries the caller's unnormalised string even when the merge rewrites
    // options.cookies afterwards.
    if (!c.cookies.empty()) {  // sent as the caller wrote it
        EXPECT_NE(requests[0].find("\r\nCookie: " + c.cookies + "\r\n"), std::string::npos);
    }
}

// Taken together, the cases show these rules. Set-Cookie is matched in any case, and attributes
// after the first ';' are dropped. The merged list puts new cookies first, then old ones not
// replaced, joined by "; ", while newCookies joins only the new ones with ";". A value of
// "deleted" removes the cookie from the merged list but stays in newCookies. A repeated name keeps
// its first value, and blanks inside a value are removed. With no Set-Cookie, cookies are only
// normalised and newCookies becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseCookiesTest,
    ::testing::Values(
        CookieCase{"LowerCaseSetCookie", "", "set-cookie: a=1; path=/\r\n", "a=1", "a=1"},
        CookieCase{"AttributesDropped", "", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n",
                   "a=1; b=2", "a=1;b=2"},
        CookieCase{"NewFirstOldKept", "a=0; c=3", "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n",
                   "a=1; b=2; c=3", "a=1;b=2"},
        CookieCase{"DeletedRemovesTheCookie", "a=1", "Set-Cookie: a=deleted; path=/\r\n", "",
                   "a=deleted"},
        CookieCase{"RepeatedNameKeepsTheFirst", "a=1; a=2", "", "a=1", ""},
        CookieCase{"BlanksInValuesLost", "n=a b", "", "n=ab", ""},
        CookieCase{"NoSetCookieNormalisesOnly", " x=1 ;y=2; x=1", "X-Other: 1\r\n", "x=1; y=2",
                   ""}),
    test_support::CaseName());

TEST(HttpRequestClient, SetCookieWrittenInOneCaseInResponseHeaders) {
    RawHttpServer server(
        Reply(Response("HTTP/1.1 200 OK", "", "set-cookie: a=1; path=/\r\nSET-COOKIE: b=2\r\n")));
    HttpRequestOptions options;
    HttpRequestClient::request(server.url("/"), options);
    // The status line is left out, every Set-Cookie name is rewritten as "Set-Cookie", and the
    // other headers keep the order the server sent.
    EXPECT_EQ(options.responseHeaders,
              "Content-Length: 0\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n");
}

TEST(HttpRequestClient, ResponseHeadersEndEveryLineWithCrLf) {
    // Bare LF line ends, and a bare CR inside a value, which must not become a line break.
    RawHttpServer server(Reply("HTTP/1.1 200 OK\nA: 1\nB: x\ry\nContent-Length: 2\n\nok"));
    HttpRequestOptions options;
    EXPECT_EQ(HttpRequestClient::request(server.url("/"), options), "ok");
    EXPECT_EQ(options.status, 200);
    // "x\ry" becomes "x y", and each bare LF becomes CRLF.
    EXPECT_EQ(options.responseHeaders, "A: 1\r\nB: x y\r\nContent-Length: 2\r\n");
}

TEST(HttpRequestClient, RedirectsOffGiveThe302AndItsLocation) {
    RawHttpServer server(Reply(
        Response("HTTP/1.1 302 Found", "moved", "Location: http://landing.example/page?a=1\r\n")));
    HttpRequestOptions options;
    options.noRedirect = true;
    // With noRedirect the 302's own body and Location come back, and the server sees only one
    // request.
    EXPECT_EQ(HttpRequestClient::request(server.url("/link?url=abc"), options), "moved");
    EXPECT_EQ(options.status, 302);
    EXPECT_NE(options.responseHeaders.find("Location: http://landing.example/page?a=1\r\n"),
              std::string::npos)
        << options.responseHeaders;
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpRequestClient, RedirectsFollowedGiveTheFinalResponse) {
    RawHttpServer server([](test_support::RawConnection& connection) {
        const std::string request = connection.readRequest();
        if (request.starts_with("GET /final ")) {
            connection.send(Response("HTTP/1.1 200 OK", "final", "X-Final: 1\r\n"));
        } else if (!request.empty()) {
            connection.send(Response("HTTP/1.1 302 Found", "moved", "Location: /final\r\n"));
        }
    });
    HttpRequestOptions options;
    EXPECT_EQ(HttpRequestClient::request(server.url("/start"), options), "final");
    EXPECT_EQ(options.status, 200);
    // Only the final response's headers are kept; the 302's Location does not appear.
    EXPECT_EQ(options.responseHeaders, "Content-Length: 5\r\nX-Final: 1\r\n");
}

TEST(HttpRequestClient, FailedExchangeEmptiesTheOutFields) {
    // A server that never answers, combined with a one-second timeout, makes the exchange fail.
    RawHttpServer server(test_support::NeverAnswer());
    HttpRequestOptions options;
    options.timeoutSeconds = 1;
    options.cookies = "a=1; a=2; b=x=deleted";
    options.newCookies = "old=1";
    options.responseHeaders = "old";
    options.status = 200;
    EXPECT_EQ(HttpRequestClient::request(server.url("/"), options), "");
    EXPECT_EQ(options.responseHeaders, "");
    EXPECT_EQ(options.status, 0);
    EXPECT_EQ(options.newCookies, "");
    // Even on failure the cookies are normalised: the repeated a keeps its first value and
    // b=x=deleted is dropped.
    EXPECT_EQ(options.cookies, "a=1");
    // The header block is still completed before the send is attempted.
    EXPECT_TRUE(options.extraHeaders.starts_with("Accept: */*\r\nReferer: "));
}

TEST(HttpRequestClient, NoRequestObjectLeavesEveryFieldAlone) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    HttpRequestOptions options;
    options.cookies = "a=1;  a=2";
    options.newCookies = "n";
    options.extraHeaders = "X: 1";
    options.responseHeaders = "r";
    options.status = 7;
    const auto body = HttpRequestClient::request(server.url("/"), options,
                                                 [] { return std::shared_ptr<RequestObject>(); });
    EXPECT_EQ(body, "");
    EXPECT_EQ(options.cookies, "a=1;  a=2");
    EXPECT_EQ(options.newCookies, "n");
    EXPECT_EQ(options.extraHeaders, "X: 1");
    EXPECT_EQ(options.responseHeaders, "r");
    EXPECT_EQ(options.status, 7);
    EXPECT_EQ(server.connectionCount(), 0u);
}

// An object without a handle fails like a send: status, response headers and cookies are reset or
// normalised and the block is completed. Its timeouts keep kDefaultTimeouts, however, and no
// connection is made.
TEST(HttpRequestClient, GivenObjectWithoutHandleActsAsAFailedSend) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok", "Set-Cookie: s=1\r\n")));
    const auto object = RequestObject::withoutHandle();
    HttpRequestOptions options;
    options.requestObject = object;
    options.cookies = "a=1; a=2";
    options.status = 7;
    EXPECT_EQ(HttpRequestClient::request(server.url("/"), options), "");
    EXPECT_EQ(options.status, 0);
    EXPECT_EQ(options.responseHeaders, "");
    EXPECT_EQ(options.cookies, "a=1");
    EXPECT_FALSE(options.extraHeaders.empty());
    EXPECT_EQ(object->timeouts(), RequestObject::kDefaultTimeouts);
    EXPECT_EQ(server.connectionCount(), 0u);
}

// One credential case: flag empty or 1 sends the credentials to the proxy, 0 sends them to the
// origin as Authorization, and any other value sends neither. Empty optionals mean the header must
// be absent.
struct ProxyCase {
    const char* name;
    std::string proxyUser;
    std::optional<std::int32_t> flag;
    std::optional<std::string> proxyAuthorization;
    std::optional<std::string> authorization;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTest, RequestGoesThroughTheProxyWithItsCredentials) {
    const ProxyCase& c = GetParam();
    RawHttpServer proxy(Reply(Response("HTTP/1.1 200 OK", "via proxy")));
    HttpRequestOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    options.proxyUser = c.proxyUser;
    options.proxyPassword = "secret";
    options.proxyCredentialsFlag = c.flag;
    // The origin host is never contacted: the proxy receives the absolute URL in the request line
    // and answers itself.
    EXPECT_EQ(HttpRequestClient::request("http://origin.invalid/page?a=1", options), "via proxy");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto request = SplitRequest(requests[0]);
    EXPECT_EQ(request.requestLine, "GET http://origin.invalid/page?a=1 HTTP/1.1");
    // Returns the rest of the first line that starts with the given name. A search for
    // "Authorization: " cannot match a Proxy-Authorization line, because starts_with anchors at
    // the beginning.
    const auto header = [&](std::string_view name) -> std::optional<std::string> {
        for (const std::string& line : request.headerLines) {
            if (line.starts_with(name)) {
                return line.substr(name.size());
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(header("Host: "), "origin.invalid");
    EXPECT_EQ(header("Proxy-Authorization: "), c.proxyAuthorization);
    EXPECT_EQ(header("Authorization: "), c.authorization);
}

// Both credential cases expect the same Basic value built from proxyUser and proxyPassword; an
// empty proxyUser sends no credentials whatever the flag.
INSTANTIATE_TEST_SUITE_P(
    Credentials, ProxyTest,
    ::testing::Values(
        ProxyCase{"ForTheProxyByDefault", "user", std::nullopt,
                  "Basic dXNlcjpzZWNyZXQ=", std::nullopt},
        ProxyCase{"FlagOneForTheProxy", "user", 1, "Basic dXNlcjpzZWNyZXQ=", std::nullopt},
        ProxyCase{"FlagZeroForTheServer", "user", 0, std::nullopt, "Basic dXNlcjpzZWNyZXQ="},
        ProxyCase{"OtherFlagRefused", "user", 5, std::nullopt, std::nullopt},
        ProxyCase{"NoUserNoCredentials", "", std::nullopt, std::nullopt, std::nullopt}),
    test_support::CaseName());

TEST(HttpRequestClient, ThreadsWithTheirOwnObjectsRunTogether) {
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok", "Set-Cookie: s=1\r\n")));
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the counters need no lock.
    std::vector<int> successes(4, 0);
    for (std::size_t i = 0; i < successes.size(); ++i) {
        threads.emplace_back([&, i] {
            HttpRequestOptions options;
            options.requestObject = RequestObject::create();
            for (int round = 0; round < 5; ++round) {
                // The cookies are reset each round because the merge writes "s=1; t=i" back into
                // options.
                options.cookies = "t=" + std::to_string(i);
                if (HttpRequestClient::request(server.url("/"), options) == "ok" &&
                    options.cookies == "s=1; t=" + std::to_string(i)) {
                    ++successes[i];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each of the four threads must succeed in all five rounds: the right body, and cookies merged
    // only from its own response.
    EXPECT_EQ(successes, std::vector<int>(4, 5));
}

}  // namespace
}  // namespace tavrinel::net
