/*
 * Percent-encodes a text byte by byte, optionally after converting it from the system encoding to
 * UTF-8. ASCII letters, digits, '-' and '.' are copied through only when asked.
 */
#include "text/url_encode.h"

#include "text/charset_converter.h"

namespace tavrinel::text {
namespace {

constexpr bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.';
}

}  // namespace

Text UrlEncode(std::string_view text, bool keepUnreserved, bool toUtf8) {
    if (text.empty()) {
        return {};
    }
    // utf8 must outlive bytes, which may view it. It is only built when toUtf8 is set.
    const Text utf8 = toUtf8 ? SystemToUtf8(text) : Text();
    const std::string_view bytes = toUtf8 ? std::string_view(utf8) : text;
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    Text encoded;
    // Three output bytes per input byte is the most any byte needs, so this one reservation covers
    // the worst case.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (keepUnreserved && IsUnreserved(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // The high nibble comes first, then the low one: byte 0xE4 gives "%E4".
            encoded.push_back(kHexDigits[byte >> 4]);
            encoded.push_back(kHexDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace tavrinel::text
