#include "serp/html_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "text/utf8_sequence.h"

namespace tavrinel::serp {
namespace {

// Reads past this are not made: a page larger than any result page stays within memory bounds.
constexpr std::size_t kMaxHtmlBytes = 256u * 1024 * 1024;

// HTML_PARSE_HUGE stays off: it would lift libxml2's limits on names and text nodes.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of bytes; 0 for none and for NUL,
// which libxml2 would take for the end of its input.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    return !bytes.empty() && bytes[0] == '\0' ? 0 : text::Utf8SequenceLength(bytes);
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

}  // namespace tavrinel::serp
