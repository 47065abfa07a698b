/*
 * Measures the character at the start of a byte run in GB18030. Single bytes are below 0x80, and
 * two-byte pairs are told apart by the ranges of their lead and trail bytes. A four-byte code is
 * turned into a running index and tested against a compile-time table of half-open ranges, so the
 * check costs only a few comparisons.
 */
#include "text/gb18030_sequence.h"

namespace tavrinel::text {
namespace {

constexpr bool IsLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool IsDigit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }

// The position of a four-byte code in the sequence of all of them, 81 30 81 30 being 0.
constexpr unsigned long FourByteIndex(unsigned char b1, unsigned char b2, unsigned char b3,
                                      unsigned char b4) {
    // Each byte is a mixed-radix digit: b4 has 10 values, b3 has 126 and b2 has 10. So 81 30 81 31
    // is 1, 81 30 82 30 is 10, and 81 31 81 30 is 1260.
    return ((static_cast<unsigned long>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 +
           (b4 - 0x30);
}

// Four-byte codes that glibc's GB18030 converter maps, as half-open index ranges.
struct IndexRange {
    unsigned long begin;
    unsigned long end;
};
// Each end is the first index that is not accepted. For example, the first range ends at 82 35 90
// 37, so 82 35 90 36 is the last code it accepts. The loop tests all four ranges, so their order
// only matters for speed.
constexpr IndexRange kMappedFourByteCodes[] = {
    {FourByteIndex(0x81, 0x30, 0x81, 0x30), FourByteIndex(0x82, 0x35, 0x90, 0x37)},
    {FourByteIndex(0x82, 0x35, 0x91, 0x35), FourByteIndex(0x84, 0x31, 0x82, 0x36)},
    {FourByteIndex(0x84, 0x31, 0x83, 0x36), FourByteIndex(0x84, 0x31, 0xA5, 0x30)},
    {FourByteIndex(0x90, 0x30, 0x81, 0x30), FourByteIndex(0xE3, 0x32, 0x9A, 0x36)},
};

}  // namespace

std::size_t Gb18030SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(bytes[0]);
    if (b1 < 0x80) {
        return 1;
    }
    // 80 and FF give 0 here, and so does a lead byte 81-FE that is the last byte, since it has no
    // trail.
    if (!IsLead(b1) || bytes.size() < 2) {
        return 0;
    }
    const auto b2 = static_cast<unsigned char>(bytes[1]);
    if ((b2 >= 0x40 && b2 <= 0x7E) || (b2 >= 0x80 && b2 <= 0xFE)) {
        return 2;
    }
    // Only a digit second byte can start a four-byte code; any other byte, such as 0D, is no trail
    // at all.
    if (!IsDigit(b2) || bytes.size() < 4) {
        return 0;
    }
    const auto b3 = static_cast<unsigned char>(bytes[2]);
    const auto b4 = static_cast<unsigned char>(bytes[3]);
    // The four-byte shape is lead, digit, lead, digit. Only codes of that shape reach the range
    // table.
    if (!IsLead(b3) || !IsDigit(b4)) {
        return 0;
    }
    const unsigned long index = FourByteIndex(b1, b2, b3, b4);
    for (const IndexRange& range : kMappedFourByteCodes) {
        if (index >= range.begin && index < range.end) {
            return 4;
        }
    }
    return 0;
}

}  // namespace tavrinel::text
