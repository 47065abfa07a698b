#include "text/text_to_int.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "text/find_text.h"

namespace tavrinel::text {
namespace {

// The text with full-width ASCII forms and the full-width space folded, read by characters.
std::string FoldFullWidth(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!text::IsLeadByte(byte) || i + 1 == text.size()) {
            folded.push_back(text[i]);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (byte == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            folded.push_back(static_cast<char>(trail & 0x7F));
        } else if (byte == 0xA1 && trail == 0xA1) {
            folded.push_back(' ');
        } else {
            folded.append(text.substr(i, 2));
        }
        i += 2;
    }
    return folded;
}

bool IsCWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t TextToInt(std::string_view text) { return LeadingInt32(FoldFullWidth(text)); }

std::int32_t LeadingInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturates just past the 32-bit range while reading, so that no digit count can overflow;
    // the negative side then fits exactly and the positive one is clamped.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tavrinel::text
