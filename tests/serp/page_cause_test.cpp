#include "serp/page_cause.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "text/charset_converter.h"

namespace tavrinel::serp {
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

TEST(DecidePageCause, NamesEachCauseWithItsWord) {
    EXPECT_EQ(EndCauseName(EndCause::kNoResults), "no-results");
    EXPECT_EQ(EndCauseName(EndCause::kVerification), "verification");
    EXPECT_EQ(EndCauseName(EndCause::kForeignNextPage), "foreign-next-page");
    EXPECT_EQ(EndCauseName(EndCause::kNone), "");
}

TEST(SaveUnrecognisedPage, KeepsTheBytesUnderTheCacheFolder) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / "tavrinel-cause-test-cache";
    std::filesystem::remove_all(cache);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    using namespace std::string_literals;
    const std::string bytes = "<html>\0\xff odd</html>"s;
    const std::string path = SaveUnrecognisedPage(bytes);
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), cache / "tavrinel");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    std::filesystem::remove_all(cache);
}

// Sets or unsets an environment variable for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

std::filesystem::perms Mode(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions();
}

class SavedPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tavrinel-saved-page-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// The folders it makes are the user's alone and every page gets a new file of its own, never
// one that was there.
TEST_F(SavedPageTest, EachPageGetsANewPrivateFileInAPrivateFolder) {
    const ScopedVariable cache("XDG_CACHE_HOME", nullptr);
    const ScopedVariable home("HOME", dir_.c_str());
    const std::string first = SaveUnrecognisedPage("one");
    const std::string second = SaveUnrecognisedPage("two");
    const std::filesystem::path folder = dir_ / ".cache" / "tavrinel";
    ASSERT_EQ(std::filesystem::path(first).parent_path(), folder) << first;
    ASSERT_EQ(std::filesystem::path(second).parent_path(), folder) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(Mode(dir_ / ".cache"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Mode(folder), std::filesystem::perms::owner_all);
    for (const auto& [file, bytes] : {std::pair{first, "one"}, std::pair{second, "two"}}) {
        EXPECT_EQ(Mode(file),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
}

// Where a page cannot be kept, the cause says why; with no cache folder of the user's it is not
// kept at all, rather than in a folder other users share.
TEST_F(SavedPageTest, APageThatCannotBeSavedSaysWhereAndWhy) {
    std::ofstream(dir_ / "file") << "not a folder\n";
    const std::string underFile = (dir_ / "file").string();
    const std::string notSaved = "the page was not saved: neither XDG_CACHE_HOME nor HOME is set";
    const struct {
        const char* name;
        const char* cacheHome;
        const char* home;
        std::string detail;
    } cases[] = {
        {"cache folder under a file", underFile.c_str(), dir_.c_str(),
         "the page could not be saved to " + underFile + "/tavrinel: Not a directory"},
        {"home under a file", nullptr, underFile.c_str(),
         "the page could not be saved to " + underFile + "/.cache/tavrinel: Not a directory"},
        {"neither variable", nullptr, nullptr, notSaved},
        {"empty home", nullptr, "", notSaved},
        {"relative cache folder and no home", "cache", nullptr, notSaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable cache("XDG_CACHE_HOME", c.cacheHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(SaveUnrecognisedPage("<html></html>"), c.detail);
    }
}

}  // namespace
}  // namespace tavrinel::serp
