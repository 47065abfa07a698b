#pragma once

#include <cstddef>
#include <string_view>

namespace tavrinel::text {

// Length (1 to 4) of the well-formed UTF-8 character at the start of bytes, or 0 when none
// starts there: empty input, a stray continuation byte, an overlong form, a surrogate, a value
// above U+10FFFF or a cut-off sequence. Any ASCII byte, NUL included, is a character of 1.
// "\xE4\xB8\xAD" (中) gives 3; "\xC0\x80" gives 0.
std::size_t Utf8SequenceLength(std::string_view bytes);

}  // namespace tavrinel::text
