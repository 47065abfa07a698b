/*
 * Text helpers for the cookie string sent in a Cookie header, in "name=value; name2=value2" form.
 * ResponseCookies takes the first name=value of each Set-Cookie header line. MergeCookies folds
 * those into the existing cookies: a newer value wins by name, values of "deleted" are dropped,
 * and repeats are removed with JoinDistinct.
 */
#include "net/cookies.h"

#include <unordered_set>

#include "text/between_markers.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/spaces.h"
#include "text/split_text.h"
#include "text/text_slices.h"

namespace tavrinel::net {

namespace {

bool Contains(std::string_view text, std::string_view needle) {
    return text::FindText(text, needle) != text::kNotFound;
}

// The text without its last two bytes (the "; " after the last item); "" stays "".
text::Text WithoutLastSeparator(std::string_view joined) {
    // "a=1; b=2; " becomes "a=1; b=2".
    return text::TextLeft(joined, static_cast<text::Position>(joined.size()) - 2);
}

}  // namespace

text::Text CookieName(std::string_view item) {
    const text::Position equals = text::FindText(item, "=");
    if (equals == text::kNotFound) {
        // An item without "=" is its own name, trimmed.
        return text::TrimSpaces(item);
    }
    return text::TrimSpaces(text::TextLeft(item, equals - 1));
}

text::Text JoinDistinct(std::string_view text, std::string_view separator) {
    std::unordered_set<text::Text> seen;
    text::Text joined;
    bool first = true;
    for (text::Text& piece : text::SplitText(text, separator)) {
        // Only exact repeats of a whole piece are dropped; the first one keeps its place.
        if (seen.contains(piece)) {
            continue;
        }
        if (!first) {
            joined += separator;
        }
        first = false;
        joined += piece;
        seen.insert(std::move(piece));
    }
    return joined;
}

text::Text ResponseCookies(std::string_view responseHeaders) {
    text::Text collected;
    for (const text::Text& line : text::SplitText(responseHeaders, "\r\n")) {
        if (!Contains(line, "Set-Cookie")) {
            continue;
        }
        // Cookie attributes are cut off: "Set-Cookie: a=1; Path=/" gives "a=1".
        const text::Text value = Contains(line, ";")
                                     ? text::BetweenMarkers(line, "Set-Cookie:", ";")
                                     : text::ReplaceText(line, "Set-Cookie:", "", true);
        collected += text::TrimSpaces(value);
        collected += "; ";
    }
    return WithoutLastSeparator(collected);
}

text::Text MergeCookies(text::Text& cookies, text::Text& newCookies) {
    // Both arguments are changed in place, so the caller's strings lose their spaces as well.
    cookies = text::RemoveSpaces(cookies);
    newCookies = text::RemoveSpaces(newCookies);
    text::TextList merged = text::SplitText(newCookies, ";");
    // The names already listed, so that merging stays linear however many cookies a response
    // sets (comparing each old item with every listed one took minutes for a few thousand).
    std::unordered_set<text::Text> names;
    for (const text::Text& item : merged) {
        names.insert(CookieName(item));
    }
    for (text::Text& item : text::SplitText(cookies, ";")) {
        // An old item is kept only when no new item has its name, so a new value wins. For cookies
        // "a=1;b=2" and new "a=3", the result is "a=3; b=2".
        if (names.insert(CookieName(item)).second) {
            merged.push_back(std::move(item));
        }
    }
    text::Text joined;
    for (const text::Text& item : merged) {
        // A cookie whose value is "deleted", such as "b=deleted", is left out of the result.
        if (text::TextRight(item, 8) != "=deleted") {
            joined += item;
            joined += "; ";
        }
    }
    // The result is stored back into cookies and also returned.
    cookies = JoinDistinct(WithoutLastSeparator(joined), "; ");
    return cookies;
}

}  // namespace tavrinel::net
