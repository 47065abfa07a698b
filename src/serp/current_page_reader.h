#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::serp {

// One organic result of a result page in today's layout (since about 2020).
struct CurrentResult {
    // The text of the first link in the result's first h3: highlighting and comments gone,
    // character references decoded, white space collapsed to single blanks and trimmed.
    std::string title;
    // The result's mu attribute when it is a usable landing address (IsUsableLandingAddress);
    // empty otherwise, and then the redirect link must be resolved.
    std::string landingUrl;
    // The href of that h3 link, character references decoded: http://www.baidu.com/link?url=...
    std::string redirectLink;

    friend bool operator==(const CurrentResult&, const CurrentResult&) = default;
};

// What a result page in today's layout holds, read with an HTML tokenizer.
struct CurrentPage {
    // At most kMaxResultsPerPage, in page order. A result with neither a redirect link nor a
    // usable landing address has nothing to resolve and is left out.
    std::vector<CurrentResult> results;
    // "找到相关结果约100,000,000个": what follows "百度为您" in the page's visible text, or built
    // from the page data's "asDataDispNum" when the page shows none; empty when neither is there.
    std::string resultCount;
    // The href of the pager link (an a of class n) whose text holds "下一页", references
    // decoded: "/s?wd=...&pn=10&..."; empty on the last page.
    std::string nextPageLink;
    // The nextPageLink's pn parameter divided by 10, truncated; 0 when it has none.
    std::int32_t nextPageNumber = 0;

    // Signals for naming what kind of page this is.
    std::size_t organicContainers = 0;      // div elements of class "result" and "c-container"
    std::size_t resultsBeyondLimit = 0;     // organic containers not read past kMaxResultsPerPage
    std::size_t resultsWithoutAddress = 0;  // organic containers left out for lack of a link
    std::size_t engineCards = 0;            // div elements of class "result-op", outside results
    bool looksLikeVerification = false;     // the engine's security check instead of results
    bool saysNoResults = false;             // the engine's "nothing found" page

    friend bool operator==(const CurrentPage&, const CurrentPage&) = default;
};

inline constexpr std::size_t kMaxResultsPerPage = 1000;

// Reads a result page as fetched (UTF-8 HTML, not converted). Organic results are the div
// elements whose class list holds both "result" and "c-container" (not the engine's own cards,
// "result-op", nor "result-molecule"); a container inside another one is part of it. Comments,
// script and style text never yield a result, a title or a link. All texts are UTF-8 (a page's
// invalid bytes read as U+FFFD).
//
// Verification: the title holds "百度安全验证" or "登录百度账号", the text
// "网络不给力，请稍后重试", a script or style sheet whose address holds "mkdjump", or a link to the
// captcha of wappass.baidu.com. No results: the text "抱歉，未找到相关结果" or
// "很抱歉，没有找到与", an element whose id or class is "content_none", or a result count over
// the engine's own cards only, without any organic result or next-page link.
CurrentPage ReadCurrentPage(std::string_view utf8Html);

// The pn parameter of a link's query divided by 10, truncated; 0 without one.
// PageNumberOfLink("/s?wd=a&pn=20&oq=a") == 2, as does "/s?wd=a&pn=25".
std::int32_t PageNumberOfLink(std::string_view link);

// The page's texts that end up in rows or captions (titles, landing addresses, the result
// count) converted from UTF-8 to the system's text; the links stay UTF-8, as they are requested.
CurrentPage InSystemText(CurrentPage page);

}  // namespace tavrinel::serp
