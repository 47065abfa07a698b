/*
 * Reduces a page-count string to its leading 32-bit integer written in decimal, giving empty text
 * instead of "0".
 */
#include "collect/page_count_text.h"

#include <cstdint>
#include <string>

#include "collect/text_to_int.h"

namespace tavrinel::collect {

text::Text NormalizePageCountText(std::string_view text) {
    const std::int32_t value = LeadingInt32(text);
    return value == 0 ? text::Text() : std::to_string(value);
}

}  // namespace tavrinel::collect
