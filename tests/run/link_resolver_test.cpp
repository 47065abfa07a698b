#include "run/link_resolver.h"

#include <gtest/gtest.h>

#include "frontend/memory_results_list.h"
#include "frontend/run_presenter.h"
#include "sim/reserved_keywords.h"
#include "support/fake_window.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"

namespace tavrinel::run {
namespace {

using test_support::HookedResultsList;
using test_support::ServedRows;
using test_support::Sys;

TEST(LinkResolverExtraction, TitleAndRedirectLinkAreTakenAsWritten) {
    struct Case {
        const char* name;
        const char* entry;  // as extractEntries stores it (after "{\"title\":")
        const char* title;
        const char* link;
    } cases[] = {
        {"plain", R"("T","url":"http://h/link?url=1")", "T", "http://h/link?url=1"},
        // An escaped quote ends the title early: it keeps the backslash as its last byte.
        {"escaped quote", R"("say \"hi\"","url":"http://h/l")", "say \\", "http://h/l"},
        // Escaped slashes stay: the link is requested exactly as written.
        {"escaped slashes", R"("T","url":"http:\/\/h\/link")", "T", "http:\\/\\/h\\/link"},
        {"no quote at all", "nothing", "", ""},
        {"no url key", R"("T","href":"x")", "T", ""},
        {"empty title", R"("","url":"u")", "", "u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkResolver::extractTitle(c.entry), c.title);
        EXPECT_EQ(LinkResolver::extractRedirectLink(c.entry), c.link);
    }
}

TEST(LinkResolverExtraction, LandingUrlAndDomain) {
    struct Case {
        const char* name;
        const char* headers;
        const char* landingUrl;
        const char* domain;
    } cases[] = {
        {"with path", "Server: x\r\nLocation: http://www.a.cn/p/q\r\n", "http://www.a.cn/p/q",
         "www.a.cn"},
        {"port stays in the domain", "Location: http://a.cn:8080/x\r\n", "http://a.cn:8080/x",
         "a.cn:8080"},
        {"user info stays too", "Location: https://u:p@a.cn/\r\n", "https://u:p@a.cn/", "u:p@a.cn"},
        {"no path: empty domain", "Location: http://a.cn\r\n", "http://a.cn", ""},
        {"relative location", "Location: /local/page\r\n", "/local/page", ""},
        {"other letter case is not recognised", "location: http://a.cn/\r\n", "", ""},
        {"no location", "Content-Type: text/html\r\n", "", ""},
        {"first location wins", "Location: http://1/\r\nLocation: http://2/\r\n", "http://1/", "1"},
        {"no CR LF after the value", "Location: http://a.cn/", "", ""},
        {"Content-Location is another header",
         "Content-Location: http://forged.cn/\r\nLocation: http://real.cn/\r\n", "http://real.cn/",
         "real.cn"},
        {"Location: inside a cookie value",
         "Set-Cookie: a=Location: http://forged.cn/\r\nLocation: http://real.cn/\r\n",
         "http://real.cn/", "real.cn"},
        {"only a Location-like name later", "X-Location: http://forged.cn/\r\n", "", ""},
        // A raw UTF-8 value whose last byte is high: read as two-byte text, that byte would pair
        // with the CR and the value would run on into the next header.
        {"raw UTF-8 value ending in a high byte",
         "Location: http://a.cn/\xE4\xB8\xAD\r\nX-Next: y\r\n", "http://a.cn/\xE4\xB8\xAD", "a.cn"},
        {"GB18030 value ending in a lead-like byte", "Location: http://a.cn/\x81\r\nX: y\r\n",
         "http://a.cn/\x81", "a.cn"},
        {"bare CR inside the value becomes a blank", "Location: http://a.cn/x\ry\r\n",
         "http://a.cn/x y", "a.cn"},
        {"bare LF inside the value becomes a blank", "Location: http://a.cn/x\ny\r\n",
         "http://a.cn/x y", "a.cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const text::Text landing = LinkResolver::extractLandingUrl(c.headers);
        EXPECT_EQ(landing, c.landingUrl);
        EXPECT_EQ(LinkResolver::extractDomain(landing), c.domain);
    }
}

TEST(LinkResolverExtraction, NulInsideTheValueBecomesABlank) {
    const std::string headers("Location: http://a.cn/x\0y\r\n", 27);
    EXPECT_EQ(LinkResolver::extractLandingUrl(headers), "http://a.cn/x y");
}

TEST(LinkResolverExtraction, LongHeaderBlockIsReadInLinearTime) {
    // Many lines before the Location: each is looked at once.
    std::string headers;
    for (int i = 0; i < 200'000; ++i) {
        headers += "X-Pad: Location\r\n";
    }
    headers += "Location: http://a.cn/\r\n";
    EXPECT_EQ(LinkResolver::extractLandingUrl(headers), "http://a.cn/");
}

class LinkResolverTest : public test_support::SimulatorTest {
  protected:
    // An entry as extractEntries stores it, for one of the simulator's results.
    static text::Text EntryFor(const sim::ExpectedEntry& expected) {
        return Sys("\"" + expected.writtenTitle + "\",\"url\":\"" + expected.redirectLink + "\"");
    }
    HookedResultsList results_;
    frontend::ListRows rows_{results_};
};

TEST_F(LinkResolverTest, RowsCarryLandingAddressAndDomainOfEachRedirect) {
    const sim::ResultCatalog catalog = simulator().catalog();
    std::vector<int> filled;
    results_.afterRowFilled = [&](int row) { filled.push_back(row); };
    LinkResolver resolver(rows_);
    // The first entries vary: with path, with port, without path, https.
    for (int i = 0; i < 4; ++i) {
        resolver.resolve(EntryFor(catalog.entry("Morvesk", i)));
    }
    EXPECT_EQ(results_.rows(), ServedRows(catalog, "Morvesk", 4));
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3}));  // each row reported once, when complete
}

TEST_F(LinkResolverTest, RequestsEachLinkOnceWithRedirectsOff) {
    const auto expected = simulator().catalog().entry("Morvesk", 0);
    LinkResolver(rows_).resolve(EntryFor(expected));
    ASSERT_EQ(simulator().requestCount(), 1u);  // the landing page itself is never requested
    const auto request = simulator().requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.header("Referer"), expected.redirectLink);
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
}

TEST_F(LinkResolverTest, IdsContinueFromTheRowsPresent) {
    for (int i = 0; i < 23; ++i) {
        results_.appendRow(std::to_string(i + 1));
    }
    LinkResolver(rows_).resolve(EntryFor(simulator().catalog().entry("Morvesk", 0)));
    ASSERT_EQ(results_.rowCount(), 24);
    EXPECT_EQ(results_.cell(23, kIdColumn), "24");
}

TEST_F(LinkResolverTest, FailedRequestsLeaveIdAndTitleOnly) {
    const auto noLocation = simulator().catalog().entry(std::string(sim::kNoLocationKeyword), 0);
    struct Case {
        const char* name;
        text::Text entry;
    } cases[] = {
        {"answered without redirect", EntryFor(noLocation)},
        {"unreachable", Sys("\"T\",\"url\":\"http://127.0.0.1:1/link?url=x\"")},
        {"escaped slashes", Sys("\"T\",\"url\":\"http:\\/\\/127.0.0.1\\/link\"")},
        {"no link", Sys("\"T\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frontend::MemoryResultsList results;
        frontend::ListRows rows(results);
        LinkResolver(rows).resolve(c.entry);
        ASSERT_EQ(results.rowCount(), 1);
        const ResultRow row = results.row(0);
        EXPECT_EQ(row.id, "1");
        EXPECT_NE(row.title, "");
        EXPECT_EQ(row.landingUrl, "");
        EXPECT_EQ(row.domain, "");
    }
}

}  // namespace
}  // namespace tavrinel::run
