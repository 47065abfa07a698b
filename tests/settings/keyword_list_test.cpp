#include "settings/keyword_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "support/case_name.h"
#include "text/charset_converter.h"

namespace tavrinel::settings {
namespace {

using ::testing::HasSubstr;

struct KeywordFileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> keywordsUtf8;  // empty: an error is expected
    KeywordFileEncoding encoding = KeywordFileEncoding::kUtf8;
    const char* error = "";

    friend void PrintTo(const KeywordFileCase& c, std::ostream* out) { *out << c.name; }
};

std::string Gb(const char* utf8) { return text::Utf8ToSystem(utf8); }

class KeywordListTest : public ::testing::TestWithParam<KeywordFileCase> {};

TEST_P(KeywordListTest, ReadsKeywordsInTheSystemTextOrFailsClearly) {
    const KeywordFileCase& c = GetParam();
    if (c.keywordsUtf8.empty()) {
        try {
            ReadKeywordList(c.bytes, "words.txt");
            ADD_FAILURE() << "no error";
        } catch (const KeywordListError& error) {
            EXPECT_THAT(error.what(), HasSubstr("words.txt"));
            EXPECT_THAT(error.what(), HasSubstr(c.error));
        }
        return;
    }
    const KeywordList list = ReadKeywordList(c.bytes, "words.txt");
    std::vector<std::string> expected;
    for (const std::string& keyword : c.keywordsUtf8) {
        expected.push_back(text::Utf8ToSystem(keyword));
    }
    EXPECT_EQ(list.keywords, expected);
    EXPECT_EQ(list.encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeywordListTest,
    ::testing::Values(
        KeywordFileCase{"Utf8WithBomCrLfCommentsAndBlanks",
                        "\xEF\xBB\xBF# trades\r\n\r\n 中国 \r\n\tabc\t\r\n   \r\n",
                        {"中国", "abc"}},
        KeywordFileCase{"Gb18030Detected",
                        Gb("机械\n# 注释\n五金\n"),
                        {"机械", "五金"},
                        KeywordFileEncoding::kGb18030},
        KeywordFileCase{
            "Gb18030FourByteCharacter", Gb("𠀀字\n"), {"𠀀字"}, KeywordFileEncoding::kGb18030},
        KeywordFileCase{"FullWidthSpacesTrimmedInsideKept",
                        "\xE3\x80\x80上海\xE3\x80\x80公司\xE3\x80\x80\n",
                        {"上海\xE3\x80\x80公司"}},
        KeywordFileCase{"FullWidthSpacesTrimmedInGb18030",
                        Gb("　北京　\n"),
                        {"北京"},
                        KeywordFileEncoding::kGb18030},
        KeywordFileCase{"DuplicatesKeptOnceFirstOrder", "b\na\n b\nc\na\n", {"b", "a", "c"}},
        KeywordFileCase{
            "HashInsideAKeywordKept", "c# tutorial\n  # indented comment\n", {"c# tutorial"}},
        KeywordFileCase{"LastLineWithoutNewline", "one\ntwo", {"one", "two"}},
        KeywordFileCase{"Empty", "", {}, {}, "holds no keyword"},
        KeywordFileCase{
            "OnlyBomBlanksAndComments", "\xEF\xBB\xBF\r\n  \n# x\n", {}, {}, "holds no keyword"},
        KeywordFileCase{
            "InvalidInBoth", "ok\nfine\n\x80\xFF\xFE\x30\n", {}, {}, "neither UTF-8 nor GB18030"},
        KeywordFileCase{"CutFourByteSequence", "abc\n\x81\x30", {}, {}, "line 2 is neither"},
        // Each line in its own encoding: one GB18030 line leaves the UTF-8 lines UTF-8.
        KeywordFileCase{"MixedEncodingsReadLineByLine",
                        "中文\n" + Gb("机械") + "\r\n\xEF\xBC\xA1\n" + Gb("五金") + "\n",
                        {"中文", "机械", "Ａ", "五金"},
                        KeywordFileEncoding::kGb18030},
        KeywordFileCase{"MixedEncodingsNameTheLineInNeither",
                        "中文\n" + Gb("机械") + "\n\n\xFF\xFE\n",
                        {},
                        {},
                        "words.txt: line 4 is neither UTF-8 nor GB18030"},
        KeywordFileCase{"NulByteIsBinaryInput",
                        std::string("one\ntw\0o\n", 9),
                        {},
                        {},
                        "words.txt: line 2 holds a NUL byte"},
        KeywordFileCase{
            "ControlCharacter", "good\nbad\x1B[31m\n", {}, {}, "line 2 holds a control character"},
        KeywordFileCase{"LoneCrInside", "a\rb\n", {}, {}, "control character"}),
    test_support::CaseName());

TEST(KeywordList, Utf8RulesAreStrict) {
    // Overlong forms and encoded surrogates are not UTF-8; as GB18030 they read as other
    // characters or fail, never as the characters they pretend to be.
    for (const std::string bytes : {"\xC0\xAF\n", "\xED\xA0\x80\n", "\xF4\x90\x80\x80\n"}) {
        try {
            EXPECT_EQ(ReadKeywordList(bytes).encoding, KeywordFileEncoding::kGb18030);
        } catch (const KeywordListError&) {
        }
    }
}

// Gives its pattern over and over without end, as /dev/zero or `yes` would, and counts the
// bytes it gave.
class EndlessInput : public std::streambuf {
  public:
    explicit EndlessInput(std::string_view pattern) {
        while (buffer_.size() < 4096) {
            buffer_ += pattern;
        }
    }
    std::size_t given() const { return given_; }

  protected:
    int_type underflow() override {
        given_ += buffer_.size();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(buffer_.front());
    }

  private:
    std::string buffer_;
    std::size_t given_ = 0;
};

struct LimitCase {
    const char* name;
    std::string pattern;  // repeated without end
    KeywordListLimits limits;
    const char* error;
};

// Input without end stops at the first limit it passes, having read little beyond it, with
// the line named.
TEST(KeywordList, EndlessInputEndsAtALimitNamingTheLine) {
    const LimitCase cases[] = {
        {"one endless line", "a", {}, "in: line 1 is longer than 64 KiB"},
        {"zero bytes", std::string(1, '\0'), {}, "in: line 1 holds a NUL byte"},
        {"endless short lines",
         "ab\n",
         {.maxInputBytes = 3 << 20},
         "in: line 1048577 goes past 3 MiB of input"},
        {"endless distinct keywords",
         "a\nb\nc\n",
         {.maxKeywords = 2},
         "in: line 3 holds keyword number 3, more than the 2 a list may hold"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessInput endless(c.pattern);
        std::istream in(&endless);
        try {
            ReadKeywordList(in, "in", c.limits);
            ADD_FAILURE() << "no error";
        } catch (const KeywordListError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.error));
        }
        EXPECT_LT(endless.given(), std::size_t{4} << 20);
    }
}

TEST(KeywordList, LimitsHoldAtTheirBoundsExactly) {
    const KeywordListLimits limits{.maxLineBytes = 8, .maxKeywords = 2, .maxInputBytes = 20};
    const auto count = [&limits](const std::string& bytes) {
        return ReadKeywordList(bytes, "f", limits).keywords.size();
    };
    EXPECT_EQ(count("12345678\n1234567\r\n"), 2U);
    EXPECT_THROW(count("a\n123456789\n"), KeywordListError);
    EXPECT_EQ(count("a\nb\na\n" + std::string(14, '\n')), 2U);  // 20 bytes, a given twice
    EXPECT_THROW(count("a\nb\na\n" + std::string(15, '\n')), KeywordListError);
    // A stream reads as the same bytes at once would.
    std::istringstream in("\xEF\xBB\xBF# x\r\n" + Gb("北京") + "\r\n上海\n北京");
    EXPECT_EQ(ReadKeywordList(in, "f").keywords, (text::TextList{Gb("北京"), Gb("上海")}));
}

}  // namespace
}  // namespace tavrinel::settings
