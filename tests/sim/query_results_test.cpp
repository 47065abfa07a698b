// What one search asks beyond its keyword: results a page, a time window, one site, and the
// engine's cap, as the simulator's result pages serve them.
#include "sim/query_results.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/request_router.h"

namespace tavrinel::sim {
namespace {

const ResultCatalog kCatalog("http://127.0.0.1:8123", 120);

Reply Get(const std::string& target, int cap = kDefaultResultCap) {
    RecordedRequest request;
    request.method = "GET";
    request.target = target;
    request.version = "HTTP/1.1";
    return RouteRequest(kCatalog, request, PageLayout::kClassic, cap);
}

// The catalog indices of a classic page's entries, from their redirect tokens ("_17\"}'>").
std::vector<int> Indices(const std::string& page) {
    std::vector<int> indices;
    for (std::size_t end = page.find("\"}'>"); end != std::string::npos;
         end = page.find("\"}'>", end + 1)) {
        const std::size_t underscore = page.rfind('_', end);
        indices.push_back(std::stoi(page.substr(underscore + 1, end - underscore - 1)));
    }
    return indices;
}

// The page's next-page link, empty when it has none.
std::string NextLink(const std::string& page) {
    const std::size_t marker = page.find("\" class=\"n\">下一页");
    if (marker == std::string::npos) {
        return {};
    }
    const std::size_t start = page.rfind("<a href=\"", marker) + 9;
    return page.substr(start, marker - start);
}

TEST(QueryResults, PagesOfRnResultsWithOffsetsInThePager) {
    const Reply first = Get("/s?wd=kw&ie=utf-8&rn=50");
    EXPECT_EQ(Indices(first.body).size(), 50u);
    EXPECT_EQ(Indices(first.body).front(), 0);
    const std::string next = NextLink(first.body);
    EXPECT_NE(next.find("&pn=50&"), std::string::npos) << next;
    EXPECT_NE(next.find("&rn=50"), std::string::npos) << next;
    const Reply third = Get("/s?wd=kw&pn=100&rn=50");
    const std::vector<int> last = Indices(third.body);
    ASSERT_EQ(last.size(), 20u);
    EXPECT_EQ(last.front(), 100);
    EXPECT_EQ(NextLink(third.body), "");
    // Without rn, ten a page and links as they always were.
    const Reply plain = Get("/s?wd=kw&ie=utf-8");
    EXPECT_EQ(Indices(plain.body).size(), 10u);
    EXPECT_EQ(NextLink(plain.body), kCatalog.pagerLink("kw", 10, 1));
}

TEST(QueryResults, ATimeWindowHoldsTheResultsDatedInIt) {
    // 2025-06-01 00:00:00 to 2025-07-31 23:59:59 in UTC+8.
    const std::int64_t from = 1748707200;
    const std::int64_t to = 1753977599;
    const std::string gpc =
        "stf%3D" + std::to_string(from) + "%2C" + std::to_string(to) + "%7Cstftype%3D1";
    std::vector<int> expected;
    for (int index = 0; index < 120; ++index) {
        const std::int64_t published = kCatalog.publishedAt("kw", index);
        if (published >= from && published <= to) {
            expected.push_back(index);
        }
    }
    ASSERT_GT(expected.size(), 5u);
    ASSERT_LT(expected.size(), 50u);
    const Reply page = Get("/s?wd=kw&rn=50&gpc=" + gpc);
    EXPECT_EQ(Indices(page.body), expected);
    EXPECT_EQ(NextLink(page.body), "");
    // Ten a page, the next page keeps the window.
    EXPECT_NE(NextLink(Get("/s?wd=kw&gpc=" + gpc).body).find("&gpc=" + gpc), std::string::npos);
    // The same keyword always carries the same dates; another keyword others.
    EXPECT_EQ(kCatalog.publishedAt("kw", 7), ResultCatalog("http://x", 5).publishedAt("kw", 7));
    std::set<std::int64_t> days;
    for (int index = 0; index < 120; ++index) {
        days.insert(kCatalog.publishedAt("kw", index) / 86400);
    }
    EXPECT_GT(days.size(), 60u);
}

TEST(QueryResults, ASiteFilterKeepsThatDomainOnly) {
    const Reply bySi = Get("/s?wd=kw&rn=50&si=example.org&ct=2097152");
    const Reply byWord = Get("/s?wd=kw%20site%3Aexample.org&rn=50");
    const std::vector<int> indices = Indices(bySi.body);
    ASSERT_EQ(indices.size(), 24u);  // every fifth of 120
    for (const int index : indices) {
        EXPECT_TRUE(kCatalog.entry("kw", index).domain.ends_with(".example.org")) << index;
    }
    EXPECT_EQ(Indices(byWord.body), indices);
    const Reply none = Get("/s?wd=kw&si=nowhere.example");
    EXPECT_NE(none.body.find("抱歉，未找到相关结果"), std::string::npos);
}

TEST(QueryResults, PagesPastTheCapRepeatTheLastOne) {
    const Reply last = Get("/s?wd=kw&pn=20", 30);
    EXPECT_EQ(Indices(last.body).front(), 20);
    EXPECT_NE(NextLink(last.body), "") << "the engine still offers a next page";
    for (const char* past : {"/s?wd=kw&pn=30", "/s?wd=kw&pn=90", "/s?wd=kw&pn=500"}) {
        EXPECT_EQ(Get(past, 30).body, last.body) << past;
    }
    // Below the cap, or without one, nothing changes.
    EXPECT_EQ(Indices(Get("/s?wd=kw&pn=110", 0).body).front(), 110);
    EXPECT_EQ(NextLink(Get("/s?wd=kw&pn=110").body), "");
}

}  // namespace
}  // namespace tavrinel::sim
