// Charset conversion and URL encoding. Parts: bytes, from-charset, to-charset; the first byte
// picks the URL-encoding options and a skip count. Checks what must hold for any input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_input.h"
#include "text/charset_converter.h"
#include "text/url_encode.h"

namespace {

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Only "%" and two upper-case hex digits, and with keepUnreserved the bytes kept as they are.
bool IsUrlEncoded(std::string_view encoded, bool keepUnreserved) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (c == '%') {
            if (encoded.size() - i < 3 || !IsUpperHexDigit(encoded[i + 1]) ||
                !IsUpperHexDigit(encoded[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!keepUnreserved || !unreserved) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrinel;
    const fuzz::FuzzInput input(data, size);
    const std::string_view bytes = input.part(0);

    // Pages as a run converts them, and the system's text back to UTF-8 and again.
    const text::ByteBuffer page = text::ConvertCharset(bytes);
    const std::string utf8 = text::SystemToUtf8(page);
    fuzz::Require(text::Utf8ToSystem(utf8) == page, "system text survives UTF-8 and back");
    fuzz::Require(bytes.empty() == page.empty(), "only empty input converts to nothing");

    // Any charset names, and a skip count.
    const std::size_t skip = input.flags() >> 4;
    const text::ByteBuffer skipped =
        text::ConvertCharset(bytes, input.part(1).substr(0, 32), input.part(2).substr(0, 32),
                             input.flag(3) ? std::optional<std::size_t>(skip) : std::nullopt);
    (void)skipped;

    const bool keepUnreserved = input.flag(0);
    const text::Text encoded = text::UrlEncode(bytes, keepUnreserved, input.flag(1));
    fuzz::Require(IsUrlEncoded(encoded, keepUnreserved), "UrlEncode gives escapes only");
    if (!input.flag(1)) {
        fuzz::Require(encoded.size() <= bytes.size() * 3, "UrlEncode length");
    }
    (void)text::SystemToUtf8(bytes);
    return 0;
}
