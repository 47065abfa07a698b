/*
 * Decides whether a result's mu address can stand as its landing address, and finds a landing
 * address in a page that a redirect link serves. IsUsableLandingAddress checks the scheme, control
 * characters and the authority's host, turning away the engine's placeholder hosts and its own
 * redirect links. LandingAddressInPage feeds the page through ReadHtml to LandingAddressFinder.
 * The finder takes the first absolute http(s) target in document order, from either a meta refresh
 * or a script's location.replace call.
 */
#include "serp/landing_address.h"

#include <string_view>
#include <utility>

#include "serp/html_reader.h"

namespace tavrinel::serp {
namespace {

// Hosts of the engine that stand in for a landing address without being one: a mu there is a
// placeholder (nourl.ubs.baidu.com/50352, 3108.lightapp.baidu.com/x).
constexpr std::string_view kPlaceholderHost = "nourl.ubs.baidu.com";
// The domain itself and any name under it is a placeholder; the host above only matches exactly.
constexpr std::string_view kPlaceholderDomain = "lightapp.baidu.com";

// Only ASCII letters change, so the UTF-8 bytes of other characters pass through untouched.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return text.size() == lowerCase.size() && StartsWithIgnoringCase(text, lowerCase);
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Host names are plain ASCII labels here; a name with other characters yields no host.
bool IsHostNameCharacter(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.';
}

bool IsPort(std::string_view port) {
    // An empty port (as in "a.cn:") fails, as does anything other than one to five ASCII digits.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    for (const char c : port) {
        if (!IsAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

// The lower-cased host of an authority without user information; empty when the host is not
// a plain name, an IPv6 literal, or the port is not decimal.
std::string HostOfAuthority(std::string_view authority) {
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return {};
        }
        // The brackets stay part of the returned host, so "[::1]:8080" gives "[::1]".
        host = authority.substr(0, close + 1);
        for (const char c : authority.substr(1, close - 1)) {
            if (!IsAsciiDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') &&
                c != ':' && c != '.') {
                return {};
            }
        }
        rest = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        // Splits at the first colon: "a.cn:80" gives host "a.cn" and rest ":80". A name may not
        // start with a dot or a hyphen.
        if (host.empty() || host.front() == '.' || host.front() == '-') {
            return {};
        }
        for (const char c : host) {
            if (!IsHostNameCharacter(c)) {
                return {};
            }
        }
    }
    // Whatever follows the host must be a port: "[::1]x" and "a.cn:http" both yield no host.
    if (!rest.empty() && (rest.front() != ':' || !IsPort(rest.substr(1)))) {
        return {};
    }
    std::string lower;
    for (const char c : host) {
        lower.push_back(AsciiLower(c));
    }
    return lower;
}

// Whether host is domain itself or a name under it; a fully qualified name's final dot aside.
bool IsInDomain(std::string_view host, std::string_view domain) {
    // Example: "m.lightapp.baidu.com." drops its final dot, ends with the domain, and has a dot
    // just before it, so it matches; "xlightapp.baidu.com" fails that dot test.
    if (host.size() > domain.size() && host.back() == '.') {
        host.remove_suffix(1);
    }
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

bool IsPlaceholderHost(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    return host == kPlaceholderHost || IsInDomain(host, kPlaceholderDomain);
}

// The engine's redirect link itself (www.baidu.com/link?url=...): what a row resolves, never
// where it lands.
bool IsRedirectLink(std::string_view host, std::string_view pathAndQuery) {
    // Only the exact path /link counts, bare or with a query; "/linkx" and "/link/a" do not.
    return IsInDomain(host, "baidu.com") &&
           (pathAndQuery == "/link" || pathAndQuery.starts_with("/link?"));
}

bool IsAbsoluteWebAddress(std::string_view url) {
    return StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://");
}

// A JavaScript string literal at the start of text (after its opening quote), escapes undone.
std::string JavaScriptString(std::string_view text, char quote) {
    // Stops at the closing quote or a line break and returns what was read so far; an unterminated
    // literal yields the rest of the text.
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == quote || c == '\n') {
            return value;
        }
        if (c != '\\' || i + 1 == text.size()) {
            value.push_back(c);
            continue;
        }
        const char escaped = text[++i];
        if ((escaped == 'x' || escaped == 'u') && i + (escaped == 'x' ? 2 : 4) < text.size()) {
            const std::size_t digits = escaped == 'x' ? 2 : 4;
            unsigned code = 0;
            bool hex = true;
            for (std::size_t d = 1; d <= digits && hex; ++d) {
                const char h = AsciiLower(text[i + d]);
                hex = IsAsciiDigit(h) || (h >= 'a' && h <= 'f');
                code = code * 16 + static_cast<unsigned>(IsAsciiDigit(h) ? h - '0' : h - 'a' + 10);
            }
            if (hex && code > 0 && code < 0x80) {  // addresses are ASCII where it matters
                value.push_back(static_cast<char>(code));
                i += digits;
                continue;
            }
        }
        // Any other escape yields the escaped character itself, so "\/" gives "/"; only "\n"
        // becomes a line break.
        value.push_back(escaped == 'n' ? '\n' : escaped);
    }
    return value;
}

// The address inside a script's "location.replace(" call; empty when there is none.
std::string ReplacedLocation(std::string_view script) {
    constexpr std::string_view kCall = "location.replace(";
    // Tries each call in turn until one gives an absolute web address; a call with a variable or a
    // relative address is passed over.
    for (std::size_t at = script.find(kCall); at != std::string_view::npos;
         at = script.find(kCall, at + 1)) {
        std::size_t i = at + kCall.size();
        while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) {
            ++i;
        }
        if (i < script.size() && (script[i] == '"' || script[i] == '\'')) {
            std::string address = JavaScriptString(script.substr(i + 1), script[i]);
            if (IsAbsoluteWebAddress(address)) {
                return address;
            }
        }
    }
    return {};
}

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The URL of a refresh's content: "0;URL='http://a.cn/'" gives "http://a.cn/".
std::string RefreshTarget(std::string_view content) {
    // The delay before the separator is not read; content without ";" or "," has no target.
    const std::size_t separator = content.find_first_of(";,");
    if (separator == std::string_view::npos) {
        return {};
    }
    std::string_view rest = TrimBlanks(content.substr(separator + 1));
    if (StartsWithIgnoringCase(rest, "url")) {
        const std::string_view afterName = TrimBlanks(rest.substr(3));
        if (!afterName.empty() && afterName.front() == '=') {
            rest = TrimBlanks(afterName.substr(1));
        }
    }
    if (!rest.empty() && (rest.front() == '\'' || rest.front() == '"')) {
        // A quote with no closing match keeps everything after it.
        const std::size_t close = rest.find(rest.front(), 1);
        rest = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    return std::string(TrimBlanks(rest));
}

// Returns null when the attribute is absent and "" for one without a value; name must be
// lower-case.
const char* AttributeValue(const char* const* attributes, std::string_view name) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (EqualsIgnoringCase(attributes[0], name)) {
            return attributes[1] != nullptr ? attributes[1] : "";
        }
    }
    return nullptr;
}

// The first address found in document order wins: once address is set, later refreshes and scripts
// are ignored.
class LandingAddressFinder : public HtmlHandler {
  public:
    std::string address;

    void openElement(std::string_view name, const char* const* attributes) override {
        if (name == "script") {
            script_.clear();
            inScript_ = true;
        } else if (name == "meta" && address.empty()) {
            const char* equiv = AttributeValue(attributes, "http-equiv");
            const char* content = AttributeValue(attributes, "content");
            if (equiv != nullptr && content != nullptr && EqualsIgnoringCase(equiv, "refresh")) {
                if (std::string target = RefreshTarget(content); IsAbsoluteWebAddress(target)) {
                    address = std::move(target);
                }
            }
        }
    }
    void closeElement(std::string_view name) override {
        // A script is searched only when its element closes, so a call split across several text
        // pieces is read whole.
        if (name == "script" && inScript_) {
            inScript_ = false;
            if (address.empty()) {
                address = ReplacedLocation(script_);
            }
            script_.clear();
        }
    }
    void text(std::string_view) override {}
    void rawText(std::string_view piece) override {
        // Each script keeps at most its first 1,048,576 bytes; text past that is dropped and never
        // searched.
        if (inScript_ && address.empty() && script_.size() < kMaxScriptBytes) {
            script_.append(piece.substr(0, kMaxScriptBytes - script_.size()));
        }
    }

  private:
    static constexpr std::size_t kMaxScriptBytes = 1024 * 1024;
    std::string script_;
    bool inScript_ = false;
};

}  // namespace

bool IsUsableLandingAddress(std::string_view url) {
    std::size_t schemeLength = 0;
    if (StartsWithIgnoringCase(url, "http://")) {
        schemeLength = 7;
    } else if (StartsWithIgnoringCase(url, "https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    // A space or control byte anywhere in the address refuses it.
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    const std::string_view rest = url.substr(schemeLength);
    const std::size_t authorityEnd = rest.find_first_of("/?#\\");
    const std::string host = HostOfAuthority(rest.substr(0, authorityEnd));
    if (host.empty() || IsPlaceholderHost(host)) {
        return false;
    }
    // An address with nothing after its authority cannot be a redirect link, which needs the /link
    // path.
    return authorityEnd == std::string_view::npos ||
           !IsRedirectLink(host, rest.substr(authorityEnd));
}

// Empty when the page has neither a refresh nor a location.replace call with an absolute http(s)
// address.
std::string LandingAddressInPage(std::string_view utf8Html) {
    LandingAddressFinder finder;
    ReadHtml(utf8Html, finder);
    return finder.address;
}

}  // namespace tavrinel::serp
