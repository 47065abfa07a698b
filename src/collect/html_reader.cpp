#include "collect/html_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavrinel::collect {
namespace {

// Reads past this are not made: a page larger than any result page stays within memory bounds.
constexpr std::size_t kMaxHtmlBytes = 256u * 1024 * 1024;

// HTML_PARSE_HUGE stays off: it would lift libxml2's limits on names and text nodes.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence (no NUL, no overlong form, no surrogate) at the
// start of bytes; 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return lead == 0 ? 0 : 1;
    }
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < (i == 1 ? secondLow : 0x80) || byte > (i == 1 ? secondHigh : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// The bytes with every NUL and every byte that begins no UTF-8 sequence replaced by U+FFFD;
// nothing when they need no change (the usual case, which costs no copy). libxml2 told that
// its input is UTF-8 would otherwise re-read all of the rest as Latin-1 after the first bad byte.
std::optional<std::string> RepairedUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) - 1u < 0x7Fu) {  // ASCII other than NUL
            ++at;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(bytes.substr(at));
        if (length == 0) {
            break;
        }
        at += length;
    }
    if (at == bytes.size()) {
        return std::nullopt;
    }
    std::string repaired(bytes.substr(0, at));
    repaired.reserve(bytes.size() + 16);
    while (at < bytes.size()) {
        const std::size_t length = Utf8SequenceLength(bytes.substr(at));
        if (length == 0) {
            repaired += kReplacementCharacter;
            ++at;
        } else {
            repaired.append(bytes.substr(at, length));
            at += length;
        }
    }
    return repaired;
}

HtmlHandler& HandlerOf(void* context) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    return *static_cast<HtmlHandler*>(parser->_private);
}

std::string_view View(const xmlChar* bytes, int length) {
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

void OnOpen(void* context, const xmlChar* name, const xmlChar** attributes) {
    static const char* const kNoAttributes[] = {nullptr};
    HandlerOf(context).openElement(
        reinterpret_cast<const char*>(name),
        attributes != nullptr ? reinterpret_cast<const char* const*>(attributes) : kNoAttributes);
}

void OnClose(void* context, const xmlChar* name) {
    HandlerOf(context).closeElement(reinterpret_cast<const char*>(name));
}

void OnText(void* context, const xmlChar* bytes, int length) {
    HandlerOf(context).text(View(bytes, length));
}

void OnRawText(void* context, const xmlChar* bytes, int length) {
    HandlerOf(context).rawText(View(bytes, length));
}

htmlSAXHandler MakeSaxHandler() {
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnOpen;
    sax.endElement = OnClose;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    sax.cdataBlock = OnRawText;  // without it script text would arrive as element text
    return sax;
}

struct ParserContextDeleter {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

}  // namespace

void ReadHtml(std::string_view utf8, HtmlHandler& handler) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (utf8.size() > kMaxHtmlBytes) {
        utf8 = utf8.substr(0, kMaxHtmlBytes);
    }
    if (utf8.empty()) {
        return;
    }
    const std::optional<std::string> repaired = RepairedUtf8(utf8);
    const std::string_view input = repaired ? std::string_view(*repaired) : utf8;

    std::unique_ptr<htmlParserCtxt, ParserContextDeleter> context(
        htmlCreateMemoryParserCtxt(input.data(), static_cast<int>(input.size())));
    if (!context) {
        return;
    }
    // The input is UTF-8 now; no transcoding copy and no switch on a declared charset.
    context->charset = XML_CHAR_ENCODING_UTF8;
    htmlCtxtUseOptions(context.get(), kParseOptions);
    static const htmlSAXHandler kSax = MakeSaxHandler();
    xmlSAXHandlerPtr ownSax = context->sax;
    htmlSAXHandler sax = kSax;
    context->sax = &sax;
    context->userData = context.get();
    context->_private = &handler;
    htmlParseDocument(context.get());
    context->sax = ownSax;  // the context frees its own handler, never ours
    // A document without a root leaves libxml2's empty tree behind; nothing was built else.
    if (context->myDoc != nullptr) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
}

}  // namespace tavrinel::collect
