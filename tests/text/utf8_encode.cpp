/*
 * Builds expected UTF-8 data for tests. EncodeUtf8 writes one code point in one to four bytes, and
 * ScalarValuesAsUtf8 joins a whole range of them, leaving out surrogates.
 */
#include "utf8_encode.h"

namespace tavrinel::test_support {
namespace {

bool IsSurrogate(char32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// Takes the six bits at the given shift and marks them with the 10 prefix that every continuation
// byte carries.
char ContinuationByte(char32_t codePoint, int shift) {
    return static_cast<char>(0x80 | ((codePoint >> shift) & 0x3F));
}

}  // namespace

// Worked example: 0xE9 is below 0x800, so the lead is 0xC0 | (0xE9 >> 6) = 0xC3 and the
// continuation is 0x80 | 0x29 = 0xA9.
std::string EncodeUtf8(char32_t codePoint) {
    if (codePoint < 0x80) {
        return std::string(1, static_cast<char>(codePoint));
    }
    if (codePoint < 0x800) {
        return {static_cast<char>(0xC0 | (codePoint >> 6)), ContinuationByte(codePoint, 0)};
    }
    if (codePoint < 0x10000) {
        return {static_cast<char>(0xE0 | (codePoint >> 12)), ContinuationByte(codePoint, 6),
                ContinuationByte(codePoint, 0)};
    }
    return {static_cast<char>(0xF0 | (codePoint >> 18)), ContinuationByte(codePoint, 12),
            ContinuationByte(codePoint, 6), ContinuationByte(codePoint, 0)};
}

std::string ScalarValuesAsUtf8(char32_t first, char32_t last) {
    std::string utf8;
    // Both ends are included, and surrogates 0xD800 to 0xDFFF are skipped because they are not
    // scalar values.
    for (char32_t codePoint = first; codePoint <= last; ++codePoint) {
        if (!IsSurrogate(codePoint)) {
            utf8 += EncodeUtf8(codePoint);
        }
    }
    return utf8;
}

}  // namespace tavrinel::test_support
