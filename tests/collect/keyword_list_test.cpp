#include "collect/keyword_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {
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
        KeywordFileCase{"CutFourByteSequence", "abc\n\x81\x30", {}, {}, "line 2 does"},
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

}  // namespace
}  // namespace tavrinel::collect
