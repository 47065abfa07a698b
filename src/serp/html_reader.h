#pragma once

#include <string_view>

namespace tavrinel::serp {

// What a tokenizing HTML reader reports, in document order. Names are lower-case; attribute
// values and element text arrive with their character references decoded. Comments are not
// reported at all, and the content of script and style elements only as raw text, so markup
// written inside either never opens an element.
class HtmlHandler {
  public:
    virtual ~HtmlHandler() = default;
    // attributes: name, value, name, value, ..., nullptr (a value may be nullptr).
    virtual void openElement(std::string_view name, const char* const* attributes) = 0;
    // Every opened element is closed once, the implied ones too, innermost first.
    virtual void closeElement(std::string_view name) = 0;
    // Text between tags, in pieces; one run of text may come in several calls.
    virtual void text(std::string_view piece) = 0;
    // Content of a script or style element, in pieces.
    virtual void rawText(std::string_view piece) = 0;
};

// Reads UTF-8 HTML as a browser-tolerant parser does (libxml2's HTML parser, recovering from
// errors, no network, no size or depth switch beyond its defaults) and reports it to handler.
// Bytes that are not UTF-8 and NUL bytes are read as U+FFFD; the charset a page declares is
// ignored. Reports nothing for empty input.
void ReadHtml(std::string_view utf8, HtmlHandler& handler);

}  // namespace tavrinel::serp
