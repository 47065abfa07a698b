/*
 * Reads the leading integer and writes it back as decimal, with 0 becoming empty text.
 */
#include "frontend/page_count_text.h"

#include <cstdint>
#include <string>

#include "text/text_to_int.h"

namespace tavrinel::frontend {

text::Text NormalizePageCountText(std::string_view text) {
    const std::int32_t value = text::LeadingInt32(text);
    return value == 0 ? text::Text() : std::to_string(value);
}

}  // namespace tavrinel::frontend
