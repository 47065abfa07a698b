#include "collect/run_end_cause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "text/charset_converter.h"

namespace tavrinel::collect {
namespace {

net::TransferOutcome Answered(long status, std::string finalUrl = "https://www.baidu.com/s?wd=a") {
    net::TransferOutcome outcome;
    outcome.httpStatus = status;
    outcome.finalUrl = std::move(finalUrl);
    return outcome;
}

TEST(DecidePageCause, EachCauseFromOutcomeAndPage) {
    net::TransferOutcome refused;
    refused.curlCode = 7;
    refused.curlMessage = "Failed to connect to 127.0.0.1 port 1";
    net::TransferOutcome brokenOff = Answered(200);
    brokenOff.curlCode = 18;
    brokenOff.curlMessage = "transfer closed with 100 bytes remaining to read";
    const auto throughProxy = [](int curlCode, net::ProxyFault fault, std::string message) {
        net::TransferOutcome outcome;
        outcome.curlCode = curlCode;
        outcome.curlMessage = std::move(message);
        outcome.proxy = "socks5h://***:***@127.0.0.1:1080";
        outcome.proxyFault = fault;
        return outcome;
    };
    net::TransferOutcome cutAtCap = Answered(200);
    cutAtCap.curlCode = 23;
    cutAtCap.cutBy = net::TransferLimit::kBodyBytes;

    CurrentPage organic;
    organic.organicContainers = 10;
    CurrentPage check;
    check.looksLikeVerification = true;
    CurrentPage checkSayingNothing = check;
    checkSayingNothing.saysNoResults = true;
    CurrentPage nothingFound;
    nothingFound.saysNoResults = true;
    const CurrentPage empty;

    struct Case {
        const char* name;
        net::TransferOutcome outcome;
        CurrentPage page;
        bool legacyMarkers;
        RunEndCause expected;
    } cases[] = {
        {"no connection names the host",
         refused,
         empty,
         false,
         {EndCause::kNetwork, "Failed to connect to 127.0.0.1 port 1 (127.0.0.1:1)"}},
        {"a body broken off is a network fault",
         brokenOff,
         organic,
         false,
         {EndCause::kNetwork, "transfer closed with 100 bytes remaining to read (www.baidu.com)"}},
        {"a proxy that refuses is named in place of the engine",
         throughProxy(7, net::ProxyFault::kRefused,
                      "Failed to connect to 127.0.0.1 port 1080 after 0 ms: Couldn't connect"),
         empty,
         false,
         {EndCause::kNetwork, "the proxy socks5h://***:***@127.0.0.1:1080 refused the connection"}},
        {"a proxy name that does not resolve",
         throughProxy(5, net::ProxyFault::kUnresolved, "Could not resolve proxy: p.invalid"),
         empty,
         false,
         {EndCause::kNetwork, "the proxy socks5h://***:***@127.0.0.1:1080 could not be resolved"}},
        {"a proxy out of reach",
         throughProxy(7, net::ProxyFault::kUnreachable, "No route to host"),
         empty,
         false,
         {EndCause::kNetwork,
          "the proxy socks5h://***:***@127.0.0.1:1080 could not be reached: No route to host"}},
        {"a proxy that fails the request",
         throughProxy(97, net::ProxyFault::kFailed, "Can't complete SOCKS5 connection"),
         empty,
         false,
         {EndCause::kNetwork,
          "the proxy socks5h://***:***@127.0.0.1:1080 failed: Can't complete SOCKS5 connection"}},
        {"a failure beyond the proxy names the engine",
         throughProxy(56, net::ProxyFault::kNone, "Recv failure"),
         empty,
         false,
         {EndCause::kNetwork, "Recv failure (127.0.0.1:1)"}},
        {"a body cut at the cap is read", cutAtCap, organic, false, {}},
        {"server error",
         Answered(500),
         empty,
         false,
         {EndCause::kHttp, "status 500 from https://www.baidu.com/s?wd=a"}},
        {"a status names its address without credentials",
         Answered(500, "https://user:pw@www.baidu.com/s?wd=a"),
         empty,
         false,
         {EndCause::kHttp, "status 500 from https://***:***@www.baidu.com/s?wd=a"}},
        {"a status of 404 wins over results",
         Answered(404),
         organic,
         true,
         {EndCause::kHttp, "status 404 from https://www.baidu.com/s?wd=a"}},
        {"redirected to the captcha",
         Answered(200, "https://wappass.baidu.com/static/captcha/tuxing_v2.html?x=1"),
         empty,
         false,
         {EndCause::kVerification, "https://wappass.baidu.com/static/captcha/tuxing_v2.html?x=1"}},
        {"a check page is never no results",
         Answered(200),
         checkSayingNothing,
         false,
         {EndCause::kVerification, "https://www.baidu.com/s?wd=a"}},
        {"a check page in place of results",
         Answered(200),
         check,
         false,
         {EndCause::kVerification, "https://www.baidu.com/s?wd=a"}},
        {"today's results", Answered(200), organic, false, {}},
        {"legacy markers", Answered(200), empty, true, {}},
        {"nothing found",
         Answered(200),
         nothingFound,
         false,
         {EndCause::kNoResults, "the engine found nothing"}},
        {"neither layout", Answered(200), empty, false, {EndCause::kUnrecognised, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidePageCause("http://127.0.0.1:1/s?wd=a", c.outcome, c.page, c.legacyMarkers),
                  c.expected);
    }
}

TEST(DecidePageCause, NamesForTheCommandLineAndTheWindow) {
    EXPECT_EQ(EndCauseName(EndCause::kNoResults), "no-results");
    EXPECT_EQ(EndCauseName(EndCause::kVerification), "verification");
    EXPECT_EQ(text::SystemToUtf8(EarlyEndMessage(EndCause::kVerification)),
              "1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n原因：百度安全验证");
    EXPECT_EQ(text::SystemToUtf8(EarlyEndMessage(EndCause::kNetwork)).substr(66),
              "\r\n原因：网络故障");
}

TEST(SaveUnrecognisedPage, KeepsTheBytesUnderTheCacheFolder) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / "tavrinel-cause-test-cache";
    std::filesystem::remove_all(cache);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    using namespace std::string_literals;
    const std::string bytes = "<html>\0\xff odd</html>"s;
    const std::optional<std::string> path = SaveUnrecognisedPage(bytes);
    ::unsetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), cache / "tavrinel");
    std::ifstream in(*path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    std::filesystem::remove_all(cache);
}

}  // namespace
}  // namespace tavrinel::collect
