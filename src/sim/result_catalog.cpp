/*
 * Produces, from a keyword alone, the results the simulator serves and that tests expect: each
 * entry's title, redirect link, landing address and domain, plus the offsets of its pages, pager
 * links and publication times. Nothing is kept beyond the base URL and the clamped default count,
 * and the keyword's plan decides the result count, the mode and how each redirect link answers.
 * The keyword is cleaned to valid UTF-8 and hashed, and that hash with the entry's index drives
 * titles, addresses and tokens, so one keyword always yields the same entries. A redirect token
 * carries its kind letter, the hash in hex and the index, which lets targetOfToken rebuild the
 * landing address from the token alone.
 */
#include "sim/result_catalog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "sim/digits.h"
#include "sim/percent_coding.h"

namespace tavrinel::sim {
namespace {

// Kind letters that open each redirect token; targetOfToken reads the same letter back to choose
// the answer, so changing one here changes both sides.
constexpr char kTokenRedirect = 'r';
constexpr char kTokenPlainPage = 'p';
constexpr char kTokenNoAnswer = 'h';
constexpr char kTokenScriptPage = 's';
constexpr char kTokenEngineHost = 'e';  // redirects to one of the engine's own content hosts

// Sites repeat every kSiteCycle results, so a long result list holds the same domain (and for
// the address without a path, the same landing URL) more than once, as real ones do.
constexpr int kSiteCycle = 40;

// Mixes each byte in by xor and then multiply, wrapping modulo 2^32; bytes are taken as unsigned
// so a UTF-8 keyword hashes the same whatever the signedness of char.
std::uint32_t KeywordHash(std::string_view keyword) {
    std::uint32_t hash = 2166136261u;
    for (const char c : keyword) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string Hex8(std::uint32_t value) {
    // Eight hex digits plus the terminating zero that snprintf writes.
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(value));
    return buffer;
}

// Length of the well-formed UTF-8 sequence at the start of bytes, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    // Reads bytes[0] unguarded, so callers must pass a non-empty view; cleanKeyword calls it only
    // while its input is not empty.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        secondHigh = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as malformed.
    if (bytes.size() < length) {
        return 0;
    }
    // Only the second byte gets the narrowed range chosen above; every later continuation byte
    // must lie in 0x80..0xBF.
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (byte < low || byte > high) {
            return 0;
        }
    }
    return length;
}

// The title as a reader sees it; {kw} stands for the keyword. Some hold characters that GBK
// lacks (an emoji, CJK extension B), one holds double quotes that the page must escape.
constexpr std::array<std::string_view, 10> kTitlePatterns{
    "{kw}_百度百科",
    "{kw}的最新消息 - 新闻频道",
    "{kw}大全😀精选推荐",
    "{kw}入门教程 | 菜鸟教程",
    "他说\"{kw}\"值得一看_论坛",
    "𠀀𪚥与{kw}：生僻字考证",
    "{kw} - Download | Example.org",
    "{kw}价格_{kw}图片_报价大全",
    "“{kw}”是什么意思？　全角空格",
    "{kw}_相关搜索结果",
};

std::string ReplaceAll(std::string_view pattern, std::string_view placeholder,
                       std::string_view value) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = pattern.find(placeholder); at != std::string_view::npos;
         at = pattern.find(placeholder, from)) {
        // The search goes on in the pattern, never in the result, so a value that itself contains
        // the placeholder is copied as it is.
        result.append(pattern.substr(from, at - from)).append(value);
        from = at + placeholder.size();
    }
    result.append(pattern.substr(from));
    return result;
}

// The title as the page's entry data writes it: a JSON string inside a single-quoted HTML
// attribute, so backslash and quote are escaped JSON-wise and the attribute's own delimiters
// and markup characters as HTML entities. The entry's end marker "}'>" can never occur in it.
std::string WrittenTitle(std::string_view title) {
    std::string written;
    // Eight bytes of headroom for escapes; longer output simply grows the string.
    written.reserve(title.size() + 8);
    for (const char c : title) {
        switch (c) {
            case '\\':
                written += "\\\\";
                break;
            case '"':
                written += "\\\"";
                break;
            case '\'':
                written += "&#39;";
                break;
            case '<':
                written += "&lt;";
                break;
            case '>':
                written += "&gt;";
                break;
            case '&':
                written += "&amp;";
                break;
            default:
                written.push_back(c);
        }
    }
    return written;
}

std::string TitleFor(std::string_view cleanKeyword, int index) {
    // Titles cycle through the ten patterns: index 11 uses pattern 1, "{kw}的最新消息 - 新闻频道", followed
    // by " No.12".
    const auto pattern = kTitlePatterns[static_cast<std::size_t>(index) % kTitlePatterns.size()];
    return ReplaceAll(pattern, "{kw}", cleanKeyword) + " No." + std::to_string(index + 1);
}

// Landing addresses vary in form: with a path, with a port, without any path (so the domain
// comes out empty), https, and with user information in the authority. All hosts are reserved
// example names that the collector never contacts.
std::string LandingUrlFor(std::uint32_t keywordHash, int index) {
    const std::string site = std::to_string(index % kSiteCycle + 1);
    const std::string tag = Hex8(keywordHash);
    const std::string number = std::to_string(index + 1);
    switch (index % 5) {
        case 0:
            return "http://www.example-" + site + ".cn/path/" + tag + "/" + number + ".html";
        case 1:
            return "http://host-" + site + ".example.com:8080/news/" + number +
                   "?from=sim&kw=" + tag;
        case 2:
            return "http://www.example-" + site + ".net";
        case 3:
            return "https://secure-" + site + ".example.org/a/" + tag + "/" + number + "/";
        default:
            return "http://user@mail-" + site + ".example/inbox/" + number;
    }
}

// Landing pages on the engine's own hosts, as today's pages carry them in mu.
std::string EngineHostLandingUrlFor(std::uint32_t keywordHash, int index) {
    // The keyword hash and the one-based entry number make each address distinct per keyword and
    // entry.
    const std::string tag = Hex8(keywordHash);
    const std::string number = std::to_string(index + 1);
    switch (index % 5) {
        case 0:
            return "https://mbd.baidu.com/newspage/data/"
                   "landingsuper?context=%7B%22nid%22%3A%22news_" +
                   tag + number + "%22%7D&n_type=-1&p_from=-1";
        case 1:
            return "https://haokan.baidu.com/v?vid=" + tag + number + "&pd=bjh";
        case 2:
            return "https://aiqicha.baidu.com/company_detail_" + tag + number;
        case 3:
            return "https://image.baidu.com/search/detail?word=" + tag + "&pn=" + number;
        default:
            return "https://m.baidu.com/sf_edu_wenku/view/" + tag + number;
    }
}

// Only the three link modes change how a redirect link answers; every other mode, engine-host
// included, gets a plain redirect.
LinkAnswer AnswerFor(SearchMode mode) {
    switch (mode) {
        case SearchMode::kLinkWithoutLocation:
            return LinkAnswer::kPlainPage;
        case SearchMode::kHangingLink:
            return LinkAnswer::kNoAnswer;
        case SearchMode::kScriptLink:
            return LinkAnswer::kScriptPage;
        default:
            return LinkAnswer::kRedirect;
    }
}

char TokenKind(LinkAnswer answer, SearchMode mode) {
    // The engine-host mode gets its own letter so that targetOfToken rebuilds the address with
    // EngineHostLandingUrlFor rather than LandingUrlFor.
    if (mode == SearchMode::kEngineHost) {
        return kTokenEngineHost;
    }
    switch (answer) {
        case LinkAnswer::kPlainPage:
            return kTokenPlainPage;
        case LinkAnswer::kNoAnswer:
            return kTokenNoAnswer;
        case LinkAnswer::kScriptPage:
            return kTokenScriptPage;
        default:
            return kTokenRedirect;
    }
}

// Token of a redirect link: the answer's kind letter, the keyword's hash in 8 hex digits, "_"
// and the entry's index: "r1a2b3c4d_17".
std::string TokenFor(char kind, std::uint32_t keywordHash, int index) {
    return std::string(1, kind) + Hex8(keywordHash) + "_" + std::to_string(index);
}

std::string WithThousandsSeparators(int value) {
    std::string digits = std::to_string(value);
    // Inserts a comma every three digits from the right: for "1234567" one goes in at 4, then one
    // at 1, giving "1,234,567"; values under 1000 are left alone.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

}  // namespace

ResultCatalog::ResultCatalog(std::string baseUrl, int defaultResultCount)
    : baseUrl_(std::move(baseUrl)),
      defaultResultCount_(std::clamp(defaultResultCount, 0, kMaxResultCount)) {}

KeywordPlan ResultCatalog::planFor(std::string_view keyword) const {
    return PlanForKeyword(keyword, defaultResultCount_);
}

int ResultCatalog::resultCount(std::string_view keyword) const {
    const KeywordPlan plan = planFor(keyword);
    // These modes serve pages without organic results, so they report 0 whatever count the keyword
    // carries, and that leaves entriesAtOffset, nextOffset and the pager window empty.
    const bool none = plan.mode == SearchMode::kVerification ||
                      plan.mode == SearchMode::kCaptchaRedirect ||
                      plan.mode == SearchMode::kNoResults || plan.mode == SearchMode::kCardsOnly;
    return none ? 0 : plan.resultCount;
}

std::string ResultCatalog::resultCountText(std::string_view keyword) const {
    return "找到相关结果约" + WithThousandsSeparators(resultCount(keyword)) + "个";
}

ExpectedEntry ResultCatalog::entry(std::string_view keyword, int index) const {
    // The hash comes from the cleaned keyword while the plan is read from the keyword as given, so
    // a keyword with control characters keeps its mode but shares the hash of its cleaned form.
    const std::string clean = cleanKeyword(keyword);
    const std::uint32_t hash = KeywordHash(clean);
    const SearchMode mode = planFor(keyword).mode;
    const LinkAnswer answer = AnswerFor(mode);
    ExpectedEntry entry;
    entry.index = index;
    entry.writtenTitle = WrittenTitle(TitleFor(clean, index));
    // For a title without a double quote, find returns npos and the whole written title is kept.
    entry.title = entry.writtenTitle.substr(0, entry.writtenTitle.find('"'));
    entry.redirectLink = baseUrl_ + "/link?url=" + TokenFor(TokenKind(answer, mode), hash, index);
    // Links that answer with a plain page or not at all have no landing address, so landingUrl and
    // domain stay empty, matching the empty address targetOfToken returns for those kinds.
    if (answer == LinkAnswer::kRedirect || answer == LinkAnswer::kScriptPage) {
        entry.landingUrl = mode == SearchMode::kEngineHost ? EngineHostLandingUrlFor(hash, index)
                                                           : LandingUrlFor(hash, index);
        entry.domain = domainOf(entry.landingUrl);
    }
    return entry;
}

int ResultCatalog::entriesAtOffset(std::string_view keyword, int offset) const {
    const int count = resultCount(keyword);
    // An offset outside the results yields an empty page; otherwise every page is full except the
    // last, e.g. 25 results at offset 20 give 5.
    if (offset < 0 || offset >= count) {
        return 0;
    }
    return std::min(kEntriesPerPage, count - offset);
}

// Rounds up so a broken page still holds at least one entry: 10 gives 5, 5 gives 3, 1 gives 1, and
// 0 stays 0.
int ResultCatalog::entriesBeforeBreak(int entriesOnPage) { return (entriesOnPage + 1) / 2; }

std::optional<int> ResultCatalog::nextOffset(std::string_view keyword, int offset) const {
    const KeywordPlan plan = planFor(keyword);
    // A next page exists only while results remain past this one: with 25 results and ten a page,
    // offsets 0 and 10 lead on but 20 does not, giving three pages.
    if (offset < 0 || offset + kEntriesPerPage >= resultCount(keyword)) {
        return std::nullopt;
    }
    // The odd-offset mode jumps from the first page straight to 25 and steps by the page size from
    // there.
    if (plan.mode == SearchMode::kOddOffset && offset == 0) {
        return 25;
    }
    return offset + kEntriesPerPage;
}

std::vector<int> ResultCatalog::pageOffsets(std::string_view keyword) const {
    std::vector<int> offsets{0};
    const SearchMode mode = planFor(keyword).mode;
    if (mode == SearchMode::kBrokenBody || mode == SearchMode::kForeignPager) {
        return offsets;  // the pager is never received, or never followed off the site
    }
    // Each step moves the offset forward, so the walk ends once nextOffset finds no results beyond
    // it.
    for (auto next = nextOffset(keyword, 0); next; next = nextOffset(keyword, *next)) {
        offsets.push_back(*next);
    }
    return offsets;
}

std::vector<ExpectedEntry> ResultCatalog::page(std::string_view keyword, int page) const {
    const std::vector<int> offsets = pageOffsets(keyword);
    // Pages are numbered from 1; a number beyond the offsets that pageOffsets lists returns
    // nothing.
    if (page < 1 || page > static_cast<int>(offsets.size())) {
        return {};
    }
    const int offset = offsets[static_cast<std::size_t>(page) - 1];
    int count = entriesAtOffset(keyword, offset);
    // The broken-body page is cut after its first half, so only those entries count as received.
    if (planFor(keyword).mode == SearchMode::kBrokenBody) {
        count = entriesBeforeBreak(count);
    }
    std::vector<ExpectedEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(entry(keyword, offset + i));
    }
    return entries;
}

std::vector<ExpectedEntry> ResultCatalog::allEntries(std::string_view keyword) const {
    std::vector<ExpectedEntry> entries;
    // Collects the pages in order, moving each page's entries onto the end.
    const auto pages = static_cast<int>(pageOffsets(keyword).size());
    for (int p = 1; p <= pages; ++p) {
        auto onPage = page(keyword, p);
        entries.insert(entries.end(), std::make_move_iterator(onPage.begin()),
                       std::make_move_iterator(onPage.end()));
    }
    return entries;
}

std::string ResultCatalog::searchUrl(std::string_view keyword) const {
    // Unlike pagerLink, the search URL encodes the keyword as given, without cleaning it.
    return baseUrl_ + "/s?wd=" + PercentEncode(keyword) + "&ie=utf-8";
}

std::string ResultCatalog::pagerLink(std::string_view keyword, int offset, int rsvPage,
                                     std::string_view extraParameters) const {
    const std::string clean = cleanKeyword(keyword);
    const std::string encoded = PercentEncode(clean);
    const std::string hash = Hex8(KeywordHash(clean));
    // rsv_pq is the hash, four zeros and the hash's first four hex digits, so it is the same for
    // every page of one keyword.
    std::string link = "/s?wd=" + encoded + "&pn=" + std::to_string(offset) + "&oq=" + encoded +
                       "&ie=utf-8&rsv_idx=1&rsv_pq=" + hash + "0000" + hash.substr(0, 4);
    link += extraParameters;
    if (rsvPage != 0) {
        link += "&rsv_page=" + std::to_string(rsvPage);
    }
    const SearchMode mode = planFor(keyword).mode;
    if (mode == SearchMode::kEntityPager) {
        // The substitution runs after extraParameters and rsv_page are appended, so their
        // ampersands are written as "&amp;" too.
        link = ReplaceAll(link, "&", "&amp;");
    }
    // Only the link with rsvPage 1 is sent off the site; any other pager link of the same keyword
    // stays as built above.
    if (mode == SearchMode::kForeignPager && rsvPage == 1) {
        link = "@foreign.example" + link + "\ntavrinel: forged line";
    }
    return link;
}

std::int64_t ResultCatalog::publishedAt(std::string_view keyword, int index) const {
    constexpr std::int64_t kNewestDay = 20453;  // 2025-12-31
    constexpr std::uint32_t kSpanDays = 365;
    std::uint32_t mixed = KeywordHash(cleanKeyword(keyword)) ^ static_cast<std::uint32_t>(index);
    mixed *= 2654435761u;  // spreads neighbouring indices over the year
    mixed ^= mixed >> 16;
    // day lies in the 365 days ending at kNewestDay, and multiplying it by 86400 turns it into
    // seconds.
    const std::int64_t day = kNewestDay - static_cast<std::int64_t>(mixed % kSpanDays);
    return day * 86400 + 4 * 3600;  // 12:00 in UTC+8
}

std::optional<LinkTarget> ResultCatalog::targetOfToken(std::string_view token) {
    // kind letter, 8 hex digits, "_", 1 to 7 decimal digits
    if (token.size() < 11 || token.size() > 17 || token[9] != '_') {
        return std::nullopt;
    }
    const std::string_view hashHex = token.substr(1, 8);
    const std::string_view indexDigits = token.substr(10);
    // Tokens are written in lower case; from_chars would take upper-case hex digits as well.
    const bool lowerCase =
        std::none_of(hashHex.begin(), hashHex.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    const std::optional<std::uint32_t> hash = ParseDigits<std::uint32_t>(hashHex, 16);
    const std::optional<unsigned> index = ParseDigits<unsigned>(indexDigits);
    if (!lowerCase || !hash || !index) {
        return std::nullopt;
    }
    // Redirect and script tokens rebuild the address with the parsed hash, which works because the
    // landing functions use the hash only through Hex8, and that gives back the token's own eight
    // digits.
    switch (token[0]) {
        case kTokenRedirect:
            return LinkTarget{LinkAnswer::kRedirect,
                              LandingUrlFor(*hash, static_cast<int>(*index))};
        case kTokenPlainPage:
            return LinkTarget{LinkAnswer::kPlainPage, {}};
        case kTokenNoAnswer:
            return LinkTarget{LinkAnswer::kNoAnswer, {}};
        case kTokenScriptPage:
            return LinkTarget{LinkAnswer::kScriptPage,
                              LandingUrlFor(*hash, static_cast<int>(*index))};
        case kTokenEngineHost:
            return LinkTarget{LinkAnswer::kRedirect,
                              EngineHostLandingUrlFor(*hash, static_cast<int>(*index))};
        default:
            return std::nullopt;
    }
}

// Each malformed byte becomes one U+FFFD and each control character, DEL included, becomes a
// space, so "a\x01\xFF" cleans to "a", a space and U+FFFD, and every keyword cleans to valid
// UTF-8.
std::string ResultCatalog::cleanKeyword(std::string_view keyword) {
    std::string clean;
    clean.reserve(keyword.size());
    while (!keyword.empty()) {
        const std::size_t length = Utf8SequenceLength(keyword);
        if (length == 0) {
            clean += "\xEF\xBF\xBD";
            keyword.remove_prefix(1);
            continue;
        }
        const auto lead = static_cast<unsigned char>(keyword[0]);
        if (length == 1 && (lead < 0x20 || lead == 0x7F)) {
            clean.push_back(' ');
        } else {
            clean.append(keyword.substr(0, length));
        }
        keyword.remove_prefix(length);
    }
    return clean;
}

std::string ResultCatalog::domainOf(std::string_view landingUrl) {
    const std::size_t slashes = landingUrl.find("//");
    if (slashes == std::string_view::npos) {
        return {};
    }
    const std::size_t start = slashes + 2;
    const std::size_t end = landingUrl.find('/', start);
    if (end == std::string_view::npos) {
        return {};
    }
    return std::string(landingUrl.substr(start, end - start));
}

ResultCatalog::PagerWindow ResultCatalog::pagerWindow(std::string_view keyword, int offset) const {
    // Shows up to ten page numbers, starting at most five before the current one. With 95 results
    // there are 10 pages, and offset 70 is page 8, so the window runs from 3 to 10. last never
    // falls below current, even for an offset past the results.
    const int pages = (resultCount(keyword) + kEntriesPerPage - 1) / kEntriesPerPage;
    PagerWindow window;
    window.current = offset / kEntriesPerPage + 1;
    window.first = std::max(1, window.current - 5);
    window.last = std::max(window.current, std::min(pages, window.first + 9));
    return window;
}

}  // namespace tavrinel::sim
