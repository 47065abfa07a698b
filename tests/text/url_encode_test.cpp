/*
 * Tests UrlEncode with a table of rows and a sweep over single bytes. Each row sets
 * keepUnreserved, which keeps unreserved bytes as they are, and toUtf8, which decides whether the
 * output escapes UTF-8 bytes or the system's own bytes. The sweep turns toUtf8 off and checks each
 * byte from 0x01 to 0xFF with both keep settings. It builds the expected escape with snprintf.
 * Together they fix the kept set, the upper-case hex and the leading zero.
 */
#include "text/url_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"

namespace tavrinel::text {
namespace {

struct EncodeCase {
    std::string name;
    Text text;
    bool keepUnreserved;
    bool toUtf8;
    Text expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class UrlEncodeTable : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTable, PercentEncodesTheBytes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(UrlEncode(c.text, c.keepUnreserved, c.toUtf8), c.expected);
}

// With toUtf8 true, the expected output is escaped UTF-8 bytes, so one two-byte system character
// becomes three escapes. With it false, the system bytes are escaped as they stand. "_" and "~"
// are escaped even when keepUnreserved is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTable,
    testing::ValuesIn(std::vector<EncodeCase>{
        {"Empty", "", true, true, ""},
        {"EmptyWithoutOptions", "", false, false, ""},
        {"UnreservedKept", "Ab-9.z", true, true, "Ab-9.z"},
        {"EverythingEscapedWithoutKeep", "Ab", false, true, "%41%62"},
        {"SpaceIsPercent20", "a b", true, true, "a%20b"},
        {"UnderscoreAndTilde", "a_b~c", true, true, "a%5Fb%7Ec"},
        {"OtherMarksEscaped", "_~*/", true, true, "%5F%7E%2A%2F"},
        {"QueryCharacters", "a&b=c+d%", true, true, "a%26b%3Dc%2Bd%25"},
        {"ChineseAsUtf8", "\xD6\xD0", true, true, "%E4%B8%AD"},
        {"ChineseAsSystemBytes", "\xD6\xD0", true, false, "%D6%D0"},
        {"ChineseAsSystemBytesAllEscaped", "\xD6\xD0", false, false, "%D6%D0"},
        {"TabHasALeadingZero", "\t", true, true, "%09"},
        {"LineFeed", "\n", false, false, "%0A"},
        {"KeywordWithSpace", "\xD6\xD0 a", true, true, "%E4%B8%AD%20a"},
        // A character GBK lacks survives into UTF-8 (U+1F600 from its four-byte form).
        {"FourByteFormAsUtf8", "\x94\x39\xFC\x36", true, true, "%F0%9F%98%80"},
    }),
    test_support::CaseName());

// Every byte value: with keepUnreserved exactly letters, digits, "-" and "." stay; every other
// byte becomes "%" and two upper-case hex digits.
TEST(UrlEncodeSweep, KeepsExactlyTheUnreservedBytes) {
    constexpr std::string_view kUnreserved =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.";
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        const Text text(1, static_cast<char>(byte));
        // Four chars hold "%", two hex digits and the terminator; byte 9 gives "%09" and byte 0xD6
        // gives "%D6".
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        const bool kept = kUnreserved.find(static_cast<char>(byte)) != std::string_view::npos;
        SCOPED_TRACE(byte);
        // toUtf8 is false here, so bytes of 0x80 and above are escaped as themselves instead of
        // being converted first.
        EXPECT_EQ(UrlEncode(text, true, false), kept ? text : Text(escaped));
        EXPECT_EQ(UrlEncode(text, false, false), Text(escaped));
    }
}

}  // namespace
}  // namespace tavrinel::text
