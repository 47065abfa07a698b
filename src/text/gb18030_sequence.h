#pragma once

#include <cstddef>
#include <string_view>

namespace tavrinel::text {

// Length of the character that starts bytes in the system's GB18030: 1 for a byte below 0x80,
// 2 for a lead byte 81-FE with a trail 40-7E or 80-FE, 4 for a four-byte code the system's
// converter maps (81 30 81 30 to 84 31 A4 39 and 90 30 81 30 to E3 32 9A 35, less the few codes
// it leaves unmapped). 0 when no valid character starts there: a stray 80 or FF, a lead byte
// without its trail (cut off at the end too), or an unmapped four-byte code.
// Gb18030SequenceLength("\xD6\xD0") == 2; Gb18030SequenceLength("\xD6\x0D") == 0.
std::size_t Gb18030SequenceLength(std::string_view bytes);

}  // namespace tavrinel::text
