#include "cli/row_format.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/terminal_view.h"
#include "support/case_name.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

run::ResultRow RowFromUtf8(std::string_view id, std::string_view title, std::string_view url,
                           std::string_view domain) {
    return {text::Utf8ToSystem(id), text::Utf8ToSystem(title), text::Utf8ToSystem(url),
            text::Utf8ToSystem(domain)};
}

TEST(RowFormat, OneRowIsAlwaysOneLine) {
    const auto row = RowFromUtf8("7", "a\tb\\c\r\nd😀", "http://x/", "");
    EXPECT_EQ(FormatRowAsTsv(row), "7\ta\\tb\\\\c\\r\\nd😀\thttp://x/\t");
    EXPECT_EQ(FormatRowAsJson(row),
              R"({"id":"7","title":"a\tb\\c\r\nd😀","landingUrl":"http://x/","domain":""})");
}

TEST(RowFormat, JsonEscapesQuotesAndControlBytes) {
    const auto row = RowFromUtf8("1", "say \"hi\"\x01", "u", "d");
    EXPECT_EQ(FormatRowAsJson(row),
              R"({"id":"1","title":"say \"hi\"\u0001","landingUrl":"u","domain":"d"})");
}

// A title as a page may send it, and how each output shows it.
struct ControlCase {
    std::string name;
    std::string title;  // UTF-8
    std::string tsv;
    std::string json;
};

std::ostream& operator<<(std::ostream& out, const ControlCase& c) { return out << c.name; }

class RowFormatControls : public ::testing::TestWithParam<ControlCase> {};

TEST_P(RowFormatControls, NoControlCharacterReachesTheTerminal) {
    const ControlCase& c = GetParam();
    const auto row = RowFromUtf8("1", c.title, "u", "d");
    EXPECT_EQ(FormatRowAsTsv(row), "1\t" + c.tsv + "\tu\td");
    EXPECT_EQ(FormatRowAsJson(row),
              R"({"id":"1","title":")" + c.json + R"(","landingUrl":"u","domain":"d"})");
    EXPECT_EQ(TerminalSafeText(c.title).find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, RowFormatControls,
    ::testing::Values(
        ControlCase{"EscapeAndOscSequences", "\x1b]0;owned\x07\x1b[31mred",
                    R"(\x1b]0;owned\x07\x1b[31mred)", R"(\u001b]0;owned\u0007\u001b[31mred)"},
        ControlCase{"VerticalTabFormFeedAndDelete",
                    "a\x0b\x0c\x7f"
                    "b",
                    R"(a\x0b\x0c\x7fb)", R"(a\u000b\u000c\u007fb)"},
        ControlCase{"NulAndBackspace", std::string("a\0\x08", 3), R"(a\x00\x08)",
                    R"(a\u0000\u0008)"},
        ControlCase{"C1ControlCharacter",
                    "a\u009b"
                    "31mb",
                    R"(a\u009b31mb)", R"(a\u009b31mb)"},
        ControlCase{"OrdinaryTextUnchanged", "中文 ¢ é 😀", "中文 ¢ é 😀", "中文 ¢ é 😀"}),
    test_support::CaseName());

TEST(TerminalSafeText, KeepsLinesAndEscapesEveryOtherControl) {
    EXPECT_EQ(TerminalSafeText("采集已停止\n第二行 C:\\x"), "采集已停止\n第二行 C:\\x");
    EXPECT_EQ(TerminalSafeText("Tavrinel \x1b[2J\r\t\x9b"), "Tavrinel \\x1b[2J\\r\\t\\x9b");
    EXPECT_EQ(TerminalSafeText("a\u0085b"), "a\\u0085b");
}

TEST(TerminalOutput, WhatAPageSendsReachesNeitherStreamRaw) {
    std::ostringstream out;
    std::ostringstream err;
    TerminalView view(out, err, CliOutputOptions{});
    view.setWindowCaption(text::Utf8ToSystem("Tavrinel V1.5.1 \x1b]0;owned\x07约1个"));
    frontend::ResultsList& rows = view.results();
    frontend::FillRow(rows, rows.appendRow("1"),
                      {.id = {},
                       .title = text::Utf8ToSystem("a\r\nb\x1b[2J"),
                       .landingUrl = "http://x/\t\x7f",
                       .domain = "x"});
    EXPECT_EQ(err.str(), "Tavrinel V1.5.1 \\x1b]0;owned\\x07约1个\n");
    EXPECT_EQ(out.str(), "1\ta\\r\\nb\\x1b[2J\thttp://x/\\t\\x7f\tx\n");
}

}  // namespace
}  // namespace tavrinel::cli
