/*
 * Helpers that build random test input from a caller's generator. RandomMixedText picks a
 * character count, then for each character draws a kind: a one-byte character, a lead byte with a
 * second byte, the pair A1 A1, or a four-byte lead, digit, lead, digit form. Now and then it
 * appends a lone lead byte at the end. RandomNeedle either cuts a piece from a text or asks
 * RandomMixedText for a new one. Every draw goes through RandomBetween, so one seed always replays
 * the same texts.
 */
#include "random_text.h"

#include <array>
#include <cstdlib>
#include <string>

namespace tavrinel::test_support {
namespace {

constexpr std::string_view kOneByteCharacters = "aAbB[{@`|: 1";
constexpr std::array<unsigned char, 6> kLeadBytes = {0x81, 0xA1, 0xB0, 0xC1, 0xE1, 0xFE};
constexpr std::array<unsigned char, 13> kSecondBytes = {0x40, 0x41, 0x61, 0x5B, 0x7B, 0x7E, 0x80,
                                                        0xA1, 0xB0, 0xC1, 0xE1, 0xFE, '1'};

// Picks one element uniformly by index; the pool must not be empty, since an empty pool would give
// the range [0, -1].
template <typename Pool>
char Pick(std::mt19937& random, const Pool& pool) {
    const auto index =
        static_cast<std::size_t>(RandomBetween(random, 0, static_cast<int>(std::size(pool)) - 1));
    return static_cast<char>(pool[index]);
}

}  // namespace

std::uint32_t RandomSeed() {
    // An empty variable is ignored. strtoul reads base 10, and the cast keeps only the low 32 bits
    // of a larger value.
    if (const char* seed = std::getenv("TAVRINEL_TEXT_SEED"); seed != nullptr && *seed != '\0') {
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    }
    return 20240611u;
}

// Both ends are included; low must not exceed high, which uniform_int_distribution requires.
int RandomBetween(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

Text RandomMixedText(std::mt19937& random, std::size_t maxCharacters) {
    Text text;
    const auto characters =
        static_cast<std::size_t>(RandomBetween(random, 0, static_cast<int>(maxCharacters)));
    for (std::size_t i = 0; i < characters; ++i) {
        // Kind is drawn from 0 to 99: 45 in 100 give one byte, 35 a pair, 8 the pair A1 A1 and 12
        // a four-byte form. So maxCharacters 2 can give up to 9 bytes, counting the optional lead
        // byte at the end.
        const int kind = RandomBetween(random, 0, 99);
        if (kind < 45) {
            text.push_back(Pick(random, kOneByteCharacters));
        } else if (kind < 80) {
            text.push_back(Pick(random, kLeadBytes));
            text.push_back(Pick(random, kSecondBytes));
        } else if (kind < 88) {
            text.append("\xA1\xA1");
        } else {
            text.push_back(Pick(random, kLeadBytes));
            text.push_back(static_cast<char>('0' + RandomBetween(random, 0, 9)));
            text.push_back(Pick(random, kLeadBytes));
            text.push_back(static_cast<char>('0' + RandomBetween(random, 0, 9)));
        }
    }
    if (RandomBetween(random, 0, 3) == 0) {
        text.push_back(Pick(random, kLeadBytes));
    }
    return text;
}

Text RandomNeedle(std::mt19937& random, std::string_view text) {
    // Half the time the needle is cut from a non-empty text. substr stops at the end of the text,
    // so the piece can be shorter than the length drawn: with size 3, from 2 and length 5 it is 1
    // byte. It is never empty, because from is always less than the size.
    if (!text.empty() && RandomBetween(random, 0, 1) == 0) {
        const int last = static_cast<int>(text.size()) - 1;
        const auto from = static_cast<std::size_t>(RandomBetween(random, 0, last));
        const auto length = static_cast<std::size_t>(RandomBetween(random, 1, 5));
        return Text(text.substr(from, length));
    }
    Text needle;
    // RandomMixedText may draw zero characters and no trailing byte, so it is asked again until
    // something comes back.
    while (needle.empty()) {
        needle = RandomMixedText(random, 2);
    }
    return needle;
}

}  // namespace tavrinel::test_support
