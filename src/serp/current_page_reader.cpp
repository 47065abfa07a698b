/*
 * Reads a results page in the current layout from the events of an HTML tokenizer, in one pass and
 * without building a tree. CurrentPageHandler counts element depth and remembers the depth at
 * which a result, its heading, its title link, the pager link and the page title opened, so a
 * closing tag at that depth ends it. Along the way it notes verification and no-results signals,
 * the result count from visible text or script data, and the next-page link. finish, called after
 * the tokenizer, flushes buffered text and settles whatever needs the whole page, and every buffer
 * is capped.
 */
#include "serp/current_page_reader.h"

#include <algorithm>

#include "serp/html_reader.h"
#include "serp/landing_address.h"
#include "text/charset_converter.h"

namespace tavrinel::serp {
namespace {

// Bounds on what one page can make the reader hold, whatever its size.
constexpr std::size_t kMaxTitleBytes = 4096;
constexpr std::size_t kMaxLinkBytes = 8192;
constexpr std::size_t kMaxPagerTextBytes = 256;
constexpr std::size_t kMaxCountBytes = 200;

constexpr std::string_view kNextPageText = "下一页";
constexpr std::string_view kCountLead = "百度为您";
constexpr std::string_view kCountPhrase = "找到相关结果";
constexpr std::string_view kPageDataCount = "\"asDataDispNum\":\"";
constexpr std::string_view kVerificationTitles[] = {"百度安全验证", "登录百度账号"};
constexpr std::string_view kVerificationText = "网络不给力，请稍后重试";
constexpr std::string_view kNoResultsTexts[] = {"抱歉，未找到相关结果", "很抱歉，没有找到与"};
constexpr std::string_view kCaptchaAddress = "wappass.baidu.com/static/captcha";

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Matches whole tokens of a class list split at ASCII white space: "result c-container" holds
// c-container, but "c-container-x" does not.
bool HasClassToken(std::string_view classList, std::string_view token) {
    std::size_t at = 0;
    while (at < classList.size()) {
        while (at < classList.size() && IsAsciiSpace(classList[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < classList.size() && !IsAsciiSpace(classList[end])) {
            ++end;
        }
        if (classList.substr(at, end - at) == token) {
            return true;
        }
        at = end;
    }
    return false;
}

// Attributes come as name/value pairs ending at a null name. A name with a null value gives "",
// and an absent name gives an empty view, so both read as empty.
std::string_view Attribute(const char* const* attributes, std::string_view name) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (name == attributes[0]) {
            return attributes[1] != nullptr ? attributes[1] : "";
        }
    }
    return {};
}

void AppendBounded(std::string& to, std::string_view piece, std::size_t limit) {
    if (to.size() < limit) {
        // Keeps only what fits under the limit: with limit 4, "abc" plus "xyz" gives "abcx", and
        // pieces arriving once the limit is reached are dropped.
        to.append(piece.substr(0, limit - to.size()));
    }
}

// Runs of ASCII white space and no-break spaces as one blank, none at either end.
std::string CollapsedWhiteSpace(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    bool pendingBlank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A no-break space is the UTF-8 pair C2 A0 and is skipped as one unit. A blank is written
        // only before later text, so leading and trailing runs vanish and inner runs become one
        // blank.
        const bool nbsp = text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
        if (IsAsciiSpace(text[i]) || nbsp) {
            pendingBlank = true;
            i += nbsp ? 1 : 0;
            continue;
        }
        if (pendingBlank && !collapsed.empty()) {
            collapsed.push_back(' ');
        }
        pendingBlank = false;
        collapsed.push_back(text[i]);
    }
    return collapsed;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Text gathered between tags, searched in windows of bounded size; a window that fills up is
// searched, then only its tail is kept, so a phrase cut at the edge is found in the next one.
class TextWindow {
  public:
    template <typename Search>
    void append(std::string_view piece, Search&& search) {
        while (!piece.empty()) {
            // Fills up to kCapacity (16 KiB). When full, the window is searched and all but its
            // last kOverlap (256) bytes are dropped, so a 20000-byte run is searched as 16384
            // bytes, then as the kept 256 plus the remaining 3616.
            const std::size_t take = std::min(piece.size(), kCapacity - text_.size());
            text_.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (text_.size() == kCapacity) {
                search(std::string_view(text_));
                // Text in the overlap is searched twice; each search callback only sets a flag or
                // keeps its first find, so this is harmless.
                text_.erase(0, kCapacity - kOverlap);
            }
        }
    }
    template <typename Search>
    void end(Search&& search) {
        if (!text_.empty()) {
            search(std::string_view(text_));
            text_.clear();
        }
    }

  private:
    static constexpr std::size_t kCapacity = 16 * 1024;
    static constexpr std::size_t kOverlap = 256;
    std::string text_;
};

class CurrentPageHandler : public HtmlHandler {
  public:
    CurrentPage page;

    void openElement(std::string_view name, const char* const* attributes) override {
        // Visible text is searched one run between tags at a time, so a phrase split by markup is
        // not found.
        endTextRun();
        ++depth_;
        noteSignals(name, attributes);
        // Only a div outside any result can open a result, so nested containers fold into the
        // outer one; engine cards are counted only outside results as well.
        if (name == "div" && resultDepth_ == 0 && isOrganicContainer(attributes)) {
            openResult(attributes);
        } else if (name == "div" && resultDepth_ == 0 &&
                   HasClassToken(Attribute(attributes, "class"), "result-op")) {
            ++page.engineCards;
        } else if (resultDepth_ != 0 && name == "h3" && !headingSeen_) {
            headingSeen_ = true;
            headingDepth_ = depth_;
        } else if (name == "a") {
            if (headingDepth_ != 0 && !titleLinkSeen_) {
                titleLinkSeen_ = true;
                titleLinkDepth_ = depth_;
                const std::string_view href = Attribute(attributes, "href");
                // An over-long redirect link is dropped rather than cut, whereas the pager href
                // below is cut to kMaxLinkBytes.
                result_.redirectLink = href.size() <= kMaxLinkBytes ? href : std::string_view();
            }
            // The pager candidate is the first link with class n while no next link is set; its
            // text, checked when it closes, decides whether it is the next page.
            if (pagerLinkDepth_ == 0 && page.nextPageLink.empty() &&
                HasClassToken(Attribute(attributes, "class"), "n")) {
                pagerLinkDepth_ = depth_;
                pagerHref_ = Attribute(attributes, "href").substr(0, kMaxLinkBytes);
                pagerText_.clear();
            }
        } else if (name == "title" && !titleSeen_) {
            titleSeen_ = true;
            titleElementDepth_ = depth_;
        } else if (name == "script") {
            inScript_ = true;
        }
    }

    void closeElement(std::string_view name) override {
        endTextRun();
        // Closing a script flushes its data window into the count search.
        if (name == "script") {
            inScript_ = false;
            pageData_.end([this](std::string_view data) { searchPageData(data); });
        }
        // Close tags are matched by depth alone, not by name. The title link closes before its
        // result, at a deeper depth, so the title is set before closeResult stores the result.
        if (depth_ == titleLinkDepth_) {
            titleLinkDepth_ = 0;
            result_.title = CollapsedWhiteSpace(titleText_);
        }
        if (depth_ == headingDepth_) {
            headingDepth_ = 0;
        }
        if (depth_ == pagerLinkDepth_) {
            pagerLinkDepth_ = 0;
            if (pagerText_.find(kNextPageText) != std::string::npos) {
                page.nextPageLink = pagerHref_;
            }
        }
        if (depth_ == titleElementDepth_) {
            titleElementDepth_ = 0;
        }
        if (depth_ == resultDepth_) {
            closeResult();
        }
        if (depth_ > 0) {
            --depth_;
        }
    }

    void text(std::string_view piece) override {
        if (titleLinkDepth_ != 0) {
            AppendBounded(titleText_, piece, kMaxTitleBytes);
        }
        if (pagerLinkDepth_ != 0) {
            AppendBounded(pagerText_, piece, kMaxPagerTextBytes);
        }
        if (titleElementDepth_ != 0) {
            AppendBounded(pageTitle_, piece, kMaxTitleBytes);
        }
        // Text inside results is not searched, so a result's own words cannot raise a signal or be
        // taken as the count.
        if (resultDepth_ == 0) {
            visibleText_.append(piece, [this](std::string_view run) { searchVisibleText(run); });
        }
    }

    void rawText(std::string_view piece) override {
        // Script data is gathered only until a count is known from either source.
        if (inScript_ && page.resultCount.empty() && pageDataCount_.empty()) {
            pageData_.append(piece, [this](std::string_view data) { searchPageData(data); });
        }
    }

    void finish() {
        endTextRun();
        pageData_.end([this](std::string_view data) { searchPageData(data); });
        // A visible count wins; the script value is used only when there is none, wrapped in
        // kCountPhrase and fixed characters.
        if (page.resultCount.empty() && !pageDataCount_.empty()) {
            page.resultCount = std::string(kCountPhrase) + "约" + pageDataCount_ + "个";
        }
        // Checked only here, once the whole title text has arrived.
        for (const std::string_view title : kVerificationTitles) {
            if (pageTitle_.find(title) != std::string::npos) {
                page.looksLikeVerification = true;
            }
        }
        page.nextPageNumber = PageNumberOfLink(page.nextPageLink);
        // A count over nothing but the engine's own cards, and no page after it: the engine
        // found nothing of the web, whatever it fills the page with.
        if (page.organicContainers == 0 && page.engineCards > 0 && !page.resultCount.empty() &&
            page.nextPageLink.empty()) {
            page.saysNoResults = true;
        }
    }

  private:
    static bool isOrganicContainer(const char* const* attributes) {
        const std::string_view classList = Attribute(attributes, "class");
        return HasClassToken(classList, "result") && HasClassToken(classList, "c-container");
    }

    void noteSignals(std::string_view name, const char* const* attributes) {
        // An id or class token content_none marks no results on any element. The captcha address
        // in href, src, action or content marks verification on any element, while mkdjump does so
        // only on script or link elements.
        for (const char* const* a = attributes; a[0] != nullptr; a += 2) {
            const std::string_view attribute = a[0];
            const std::string_view value = a[1] != nullptr ? a[1] : "";
            if ((attribute == "id" && value == "content_none") ||
                (attribute == "class" && HasClassToken(value, "content_none"))) {
                page.saysNoResults = true;
            } else if (attribute == "href" || attribute == "src" || attribute == "action" ||
                       attribute == "content") {
                if (value.find(kCaptchaAddress) != std::string_view::npos ||
                    ((name == "script" || name == "link") &&
                     value.find("mkdjump") != std::string_view::npos)) {
                    page.looksLikeVerification = true;
                }
            }
        }
    }

    void openResult(const char* const* attributes) {
        ++page.organicContainers;
        resultDepth_ = depth_;
        // Past kMaxResultsPerPage, the container is still tracked by depth but only counted in
        // resultsBeyondLimit, and closeResult stores nothing.
        keepResult_ = page.results.size() < kMaxResultsPerPage;
        if (!keepResult_) {
            ++page.resultsBeyondLimit;
        }
        result_ = {};
        const std::string_view mu = Attribute(attributes, "mu");
        // The mu attribute becomes the landing address only when it fits kMaxLinkBytes and
        // IsUsableLandingAddress accepts it; otherwise it stays empty, and the seen key falls back
        // to the redirect link.
        if (mu.size() <= kMaxLinkBytes && IsUsableLandingAddress(mu)) {
            result_.landingUrl = mu;
        }
        headingSeen_ = titleLinkSeen_ = false;
        headingDepth_ = titleLinkDepth_ = 0;
        titleText_.clear();
    }

    void closeResult() {
        resultDepth_ = headingDepth_ = titleLinkDepth_ = 0;
        if (!keepResult_) {
            return;
        }
        // A result with neither address is counted but not kept.
        if (result_.redirectLink.empty() && result_.landingUrl.empty()) {
            ++page.resultsWithoutAddress;
        } else {
            page.results.push_back(std::move(result_));
        }
        result_ = {};
    }

    void endTextRun() {
        visibleText_.end([this](std::string_view run) { searchVisibleText(run); });
    }

    void searchVisibleText(std::string_view run) {
        if (run.find(kVerificationText) != std::string_view::npos) {
            page.looksLikeVerification = true;
        }
        for (const std::string_view noResults : kNoResultsTexts) {
            if (run.find(noResults) != std::string_view::npos) {
                page.saysNoResults = true;
            }
        }
        // Only the first count is taken: the text after kCountLead, once trimmed, must begin with
        // kCountPhrase, and at most 200 bytes of it are kept.
        if (const std::size_t lead = run.find(kCountLead);
            lead != std::string_view::npos && page.resultCount.empty()) {
            const std::string_view phrase = Trimmed(run.substr(lead + kCountLead.size()));
            if (phrase.starts_with(kCountPhrase)) {
                page.resultCount = phrase.substr(0, kMaxCountBytes);
            }
        }
    }

    // The page data's "asDataDispNum":"100,000,000", digits and commas only.
    void searchPageData(std::string_view data) {
        if (!pageDataCount_.empty()) {
            return;
        }
        const std::size_t at = data.find(kPageDataCount);
        if (at == std::string_view::npos) {
            return;
        }
        const std::string_view value = data.substr(at + kPageDataCount.size());
        const std::size_t end = value.find('"');
        // The value must close within 20 characters and contain only digits and commas, not led by
        // a comma: "100,000,000" passes, but ",5" and an empty value do not.
        if (end == std::string_view::npos || end == 0 || end > 20) {
            return;
        }
        const std::string_view number = value.substr(0, end);
        if (number.find_first_not_of("0123456789,") == std::string_view::npos &&
            number.front() != ',') {
            pageDataCount_ = number;
        }
    }

    std::size_t depth_ = 0;
    std::size_t resultDepth_ = 0;
    bool keepResult_ = false;
    CurrentResult result_;
    bool headingSeen_ = false;
    std::size_t headingDepth_ = 0;
    bool titleLinkSeen_ = false;
    std::size_t titleLinkDepth_ = 0;
    std::string titleText_;
    std::size_t pagerLinkDepth_ = 0;
    std::string pagerHref_;
    std::string pagerText_;
    bool titleSeen_ = false;
    std::size_t titleElementDepth_ = 0;
    std::string pageTitle_;
    bool inScript_ = false;
    TextWindow visibleText_;
    TextWindow pageData_;
    std::string pageDataCount_;
};

}  // namespace

// The pn parameter of a link's query divided by 10: "/s?wd=a&pn=20&oq=a" gives 2.
std::int32_t PageNumberOfLink(std::string_view link) {
    for (std::size_t at = link.find("pn="); at != std::string_view::npos;
         at = link.find("pn=", at + 1)) {
        // pn= counts only right after '?' or '&', so "xpn=30&pn=20" skips the first match and
        // gives 2.
        if (at == 0 || (link[at - 1] != '?' && link[at - 1] != '&')) {
            continue;
        }
        std::int32_t value = 0;
        // At most nine digits are read, so the value stays within int32. The first qualifying pn
        // decides even when no digit follows it, giving 0, and pn=25 also gives 2.
        for (std::size_t i = at + 3; i < link.size() && i < at + 12; ++i) {
            if (link[i] < '0' || link[i] > '9') {
                break;
            }
            value = value * 10 + (link[i] - '0');
        }
        return value / 10;
    }
    return 0;
}

CurrentPage ReadCurrentPage(std::string_view utf8Html) {
    CurrentPageHandler handler;
    ReadHtml(utf8Html, handler);
    // finish must follow ReadHtml: it flushes the last text and script windows and sets the fields
    // that need the whole page.
    handler.finish();
    return std::move(handler.page);
}

CurrentPage InSystemText(CurrentPage page) {
    // Only the title, the landing address and the count are converted; redirect links stay as they
    // were read.
    for (CurrentResult& result : page.results) {
        result.title = text::Utf8ToSystem(result.title);
        result.landingUrl = text::Utf8ToSystem(result.landingUrl);
    }
    page.resultCount = text::Utf8ToSystem(page.resultCount);
    return page;
}

}  // namespace tavrinel::serp
