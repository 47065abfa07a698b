#include "serp/landing_address.h"

#include <gtest/gtest.h>

#include "serp/url_host.h"
#include "support/fake_window.h"

namespace tavrinel::serp {
namespace {

using test_support::Sys;

TEST(LandingAddress, UsableMuIsAnAbsoluteWebAddressButNoPlaceholder) {
    struct Case {
        const char* mu;
        bool usable;
    } cases[] = {
        {"https://news.china.com/socialgd/10000169/20221210/44066666_2.html", true},
        {"HTTP://WWW.EXAMPLE.CN", true},
        {"http://user@mail-1.example/inbox/5", true},
        {"http://host-1.example.com:8080/news/2?from=sim", true},
        {"http://[2001:db8::1]:8080/", true},
        {"http://192.0.2.7/x", true},
        {"http://baijiahao.baidu.com/s?id=1751563255099921880&wfr=spider&for=pc", true},
        {"https://baike.baidu.com/item/Python/407313", true},
        // The engine's own pages are where their results land.
        {"https://mbd.baidu.com/newspage/data/landingsuper?context=%7B%22nid%22%3A%22news_1%22%7D",
         true},
        {"http://www.baidu.com/s?wd=&srcid=21102", true},
        {"https://m.baidu.com/sf_edu_wenku/view/abc", true},
        {"https://haokan.baidu.com/v?vid=123", true},
        {"https://aiqicha.baidu.com/company_detail_29453261288626", true},
        {"http://image.baidu.com/search?word=x", true},
        {"https://BAIDU.COM/", true},
        {"http://baike.baidu.com.", true},
        {"http://www.baidu.com/linkage/x", true},
        // The engine's placeholders, and its redirect link standing in for an address.
        {"http://nourl.ubs.baidu.com/50352", false},
        {"HTTP://NOURL.UBS.BAIDU.COM./50955", false},
        {"http://3108.lightapp.baidu.com/Python", false},
        {"http://3108.LightApp.Baidu.com/%BA%C9", false},
        {"http://lightapp.baidu.com/", false},
        {"http://www.baidu.com/link?url=abc", false},
        {"https://baidu.com/link", false},
        // Not an absolute http(s) address with a host.
        {"", false},
        {"ftp://example.cn/file", false},
        {"//example.cn/x", false},
        {"/relative/path", false},
        {"http://", false},
        {"http:///path", false},
        {"http://exa mple.cn/", false},
        {"http://example.cn/a b", false},
        {"http://exa_mple.cn/", false},
        {"http://example.cn:80a/", false},
        {"http://[zz]/", false},
        {"javascript:alert(1)", false},
        {"http://例子.cn/", false},
        // Hosts such as these are not the engine's placeholders, whatever they end in.
        {"http://notbaidu.com/link?url=x", true},
        {"http://notlightapp.baidu.com/x", true},
        {"http://nourl.ubs.baidu.com.example/x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mu);
        EXPECT_EQ(IsUsableLandingAddress(c.mu), c.usable);
    }
}

TEST(LandingAddress, FoundInAPageThatForwardsItsVisitor) {
    struct Case {
        const char* page;
        const char* address;
    } cases[] = {
        // What the engine's redirect links answer with status 200.
        {R"(<html><head><script>window.location.replace("http://www.example.cn/a?b=1&c=2")</script><noscript><META http-equiv="refresh" content="0;URL='http://www.example.cn/a?b=1&amp;c=2'"></noscript></head></html>)",
         "http://www.example.cn/a?b=1&c=2"},
        {R"(<script>location.replace( 'https:\/\/a.example.org\/x\x3Fy' );</script>)",
         "https://a.example.org/x?y"},
        {R"(<meta http-equiv="Refresh" content="0; url=http://b.example.com/p">)",
         "http://b.example.com/p"},
        {R"(<meta http-equiv="refresh" content="0;URL='http://c.example.com/q&amp;r'">)",
         "http://c.example.com/q&r"},
        // Relative targets (a result page's own no-script refresh) and look-alikes do not count.
        {R"(<noscript><meta http-equiv="refresh" content="0; url=/s?wd=a&amp;nojs=1"></noscript>)",
         ""},
        {R"(<p>window.location.replace("http://text.example/")</p>)", ""},
        {R"(<!-- <script>window.location.replace("http://comment.example/")</script> -->)", ""},
        {R"(<meta name="refresh" content="0;url=http://d.example/">)", ""},
        {R"(<script>location.replace(target)</script>)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(LandingAddressInPage(c.page), c.address);
    }
}

TEST(UrlHost, HostWithPortLowerCasedWithoutUserInformation) {
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://www.example.cn/path", "www.example.cn"},
        {"http://www.example-3.net", "www.example-3.net"},
        {"https://Secure.Example.ORG:8443", "secure.example.org:8443"},
        {"http://host-1.example.com:8080/news/2?from=sim", "host-1.example.com:8080"},
        {"http://user@mail-1.example/inbox/5", "mail-1.example"},
        {"http://us@er:pw@mail.example:25/", "mail.example:25"},
        {"http://a.example?x=/y", "a.example"},
        {"http://a.example#frag/x", "a.example"},
        {"http://a.example:/x", "a.example"},
        {"http://[2001:DB8::1]:80/", "[2001:db8::1]:80"},
        {"//cdn.example/x", "cdn.example"},
        {"/relative/path", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HostWithPort(c.url), c.host);
    }
    // Two-byte characters of the system's text stay as they are, even where their second byte
    // is an ASCII letter or "@": 例 is C0 FD, 亍 is D8 A1, and 丂 is 81 40 ("@").
    EXPECT_EQ(HostWithPort(Sys("http://例子.CN/")), Sys("例子.cn"));
    EXPECT_EQ(HostWithPort("http://\x81\x40"
                           "A.cn/"),
              "\x81\x40"
              "a.cn");
}

}  // namespace
}  // namespace tavrinel::serp
