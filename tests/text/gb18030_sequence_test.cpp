/*
 * Checks Gb18030SequenceLength against glibc's GB18030 converter, then against a table of edge
 * cases. The exhaustive test tries every one-byte code, every pair with a lead byte of 0x81 or
 * more and a second byte of 0x40 or more, and every four-byte code of the form lead, digit, lead,
 * digit. For each code, the converter's answer on whether the bytes form one character is compared
 * with whether the function measures the whole string. The table rows then pin down that only the
 * first character is measured and that a cut-off or malformed start measures 0.
 */
#include "text/gb18030_sequence.h"

#include <iconv.h>

#include <gtest/gtest.h>
#include <string>

#include "support/case_name.h"

namespace tavrinel::text {
namespace {

// Whether glibc's converter, which the whole system relies on, reads bytes as exactly one
// character.
class ConverterOracle {
  public:
    ConverterOracle() : cd_(iconv_open("UTF-32LE", "GB18030")) {}
    ~ConverterOracle() { iconv_close(cd_); }
    ConverterOracle(const ConverterOracle&) = delete;
    ConverterOracle& operator=(const ConverterOracle&) = delete;

    // The first call resets the converter to its initial state. Bytes count as one character only
    // if conversion does not fail, every input byte is consumed and exactly one 4-byte UTF-32 unit
    // comes out. A cut-off sequence fails or leaves input unread, so it counts as invalid. The
    // string is taken by value because iconv needs a writable char pointer into it.
    bool isOneCharacter(std::string bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        return iconv(cd_, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
               inLeft == 0 && outPtr - out == 4;
    }

  private:
    iconv_t cd_;
};

TEST(Gb18030SequenceLength, AgreesWithTheConverterOnEveryCode) {
    ConverterOracle oracle;
    int disagreements = 0;
    const auto check = [&](const std::string& bytes) {
        const bool valid = oracle.isOneCharacter(bytes);
        // Agreement means the function returns the full size exactly when the converter reads one
        // character. The increment runs only on a mismatch, so every disagreement is counted but
        // only the first five are printed.
        if (valid != (Gb18030SequenceLength(bytes) == bytes.size()) && ++disagreements <= 5) {
            ADD_FAILURE() << "code of " << bytes.size() << " bytes starting "
                          << static_cast<int>(static_cast<unsigned char>(bytes[0]))
                          << ": converter says " << valid;
        }
    };
    for (int b1 = 0; b1 < 0x100; ++b1) {
        check(std::string(1, static_cast<char>(b1)));
        // The loop condition skips second bytes for leads below 0x81. Second bytes 0x30 to 0x39
        // are below 0x40, so digit pairs are tried only as the start of the four-byte loop below.
        for (int b2 = 0x40; b2 < 0x100 && b1 >= 0x81; ++b2) {
            check({static_cast<char>(b1), static_cast<char>(b2)});
        }
    }
    for (int b1 = 0x81; b1 <= 0xFE; ++b1) {
        for (int b2 = 0x30; b2 <= 0x39; ++b2) {
            for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    check({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                           static_cast<char>(b4)});
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

struct LengthCase {
    std::string name;
    std::string bytes;
    std::size_t length;
};

// Makes gtest print the row's name instead of its raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class Gb18030SequenceLengthCases : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Gb18030SequenceLengthCases, MeasuresTheFirstCharacterOnly) {
    EXPECT_EQ(Gb18030SequenceLength(GetParam().bytes), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gb18030SequenceLengthCases,
    ::testing::Values(LengthCase{"Empty", "", 0}, LengthCase{"AsciiThenMore", "ab", 1},
                      LengthCase{"TwoByteThenMore", "\xD6\xD0\xCE\xC4", 2},
                      LengthCase{"FourByteEmoji", "\x94\x39\xFC\x36", 4},
                      LengthCase{"LeadAtTheEnd", "\xD6", 0},
                      LengthCase{"LeadBeforeCr", "\xD6\r\n", 0},
                      LengthCase{"LeadBeforeTab", "\xD6\t", 0},
                      LengthCase{"FourByteCutOff", "\x81\x30\x81", 0},
                      LengthCase{"FourByteWithBadThird", "\x81\x30\x20\x30", 0},
                      LengthCase{"StrayHighBytes", "\x80\xFF", 0},
                      LengthCase{"BeyondTheLastCode", "\xE3\x32\x9A\x36", 0}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::text
