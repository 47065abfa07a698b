/*
 * Turns text into forms that are safe for a terminal, readable back from a TSV cell, or valid
 * inside JSON, and formats result rows with them. Each row field is converted with SystemToUtf8
 * and then escaped, in the order id, title, landingUrl, domain; the keyword variants put the
 * keyword first. EscapeControls serves both TSV cells and terminal messages, differing only in
 * line feeds and backslashes.
 */
#include "cli/row_format.h"

#include <cstdio>

#include "text/charset_converter.h"
#include "text/utf8_sequence.h"

namespace tavrinel::cli {
namespace {

using text::Utf8SequenceLength;

// Whether utf8 starts with a C1 control character (U+0080 to U+009F, C2 80 to C2 9F).
bool StartsWithC1Control(std::string_view utf8) {
    // Callers test this only after a valid sequence was found, so the second byte is a
    // continuation byte and at most 0x9F means U+0080 to U+009F.
    return utf8.size() >= 2 && static_cast<unsigned char>(utf8[0]) == 0xC2 &&
           static_cast<unsigned char>(utf8[1]) <= 0x9F;
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendHex(std::string& out, const char* format, unsigned char value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// Escapes control characters for the terminal, and bytes that are not UTF-8 as \xHH; LF stays
// when keepLineFeeds, and backslash is doubled when escapeBackslash (so that a TSV cell can be
// read back).
std::string EscapeControls(std::string_view utf8, bool keepLineFeeds, bool escapeBackslash) {
    std::string escaped;
    escaped.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(utf8.substr(at));
            // A length of 0 marks a byte that starts no valid sequence, e.g. a lone 0xFF becomes
            // "\xff" and only that byte is consumed.
            if (length == 0) {
                AppendHex(escaped, "\\x%02x", byte);
            } else if (StartsWithC1Control(utf8.substr(at))) {
                AppendHex(escaped, "\\u%04x", static_cast<unsigned char>(utf8[at + 1]));
            } else {
                escaped.append(utf8.substr(at, length));
            }
            // The loop's ++at moves past the last byte of the sequence; with length 0 it moves one
            // byte.
            at += length == 0 ? 0 : length - 1;
        } else if (c == '\\' && escapeBackslash) {
            escaped += "\\\\";
        } else if (c == '\n' && !keepLineFeeds) {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (IsControlByte(byte) && c != '\n') {
            AppendHex(escaped, "\\x%02x", byte);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string EscapeTsvCell(std::string_view cell) { return EscapeControls(cell, false, true); }

std::string JsonString(std::string_view utf8) {
    std::string json = "\"";
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const auto byte = static_cast<unsigned char>(c);
        // Quote, backslash, LF, CR and tab get JSON's short escapes; everything else is decided in
        // the default branch.
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (IsControlByte(byte)) {
                    AppendHex(json, "\\u%04x", byte);
                } else if (byte < 0x80) {
                    json += c;
                } else if (const std::size_t length = Utf8SequenceLength(utf8.substr(at));
                           length == 0) {
                    // Only the invalid byte is replaced, so the next byte is examined on its own.
                    json += "\\ufffd";  // JSON holds only UTF-8
                } else {
                    if (StartsWithC1Control(utf8.substr(at))) {
                        AppendHex(json, "\\u%04x", static_cast<unsigned char>(utf8[at + 1]));
                    } else {
                        json.append(utf8.substr(at, length));
                    }
                    at += length - 1;
                }
        }
    }
    return json + "\"";
}

std::string FormatRowAsTsv(const run::ResultRow& row) {
    // Escaping keeps tabs and line feeds inside a field from being read as column or row breaks,
    // so each line holds exactly four cells.
    return EscapeTsvCell(text::SystemToUtf8(row.id)) + '\t' +
           EscapeTsvCell(text::SystemToUtf8(row.title)) + '\t' +
           EscapeTsvCell(text::SystemToUtf8(row.landingUrl)) + '\t' +
           EscapeTsvCell(text::SystemToUtf8(row.domain));
}

std::string FormatRowAsJson(const run::ResultRow& row) {
    return "{\"id\":" + JsonString(text::SystemToUtf8(row.id)) +
           ",\"title\":" + JsonString(text::SystemToUtf8(row.title)) +
           ",\"landingUrl\":" + JsonString(text::SystemToUtf8(row.landingUrl)) +
           ",\"domain\":" + JsonString(text::SystemToUtf8(row.domain)) + "}";
}

std::string FormatRowAsTsv(const run::ResultRow& row, std::string_view keyword) {
    return EscapeTsvCell(text::SystemToUtf8(keyword)) + '\t' + FormatRowAsTsv(row);
}

std::string FormatRowAsJson(const run::ResultRow& row, std::string_view keyword) {
    // substr(1) drops the row object's opening brace so the keyword becomes its first member, e.g.
    // {"keyword":"k","id":...}.
    return "{\"keyword\":" + JsonString(text::SystemToUtf8(keyword)) + "," +
           FormatRowAsJson(row).substr(1);
}

// Line feeds stay and backslashes are not doubled so messages read naturally, while other controls
// are escaped so text cannot send control sequences to the terminal.
std::string TerminalSafeText(std::string_view utf8) { return EscapeControls(utf8, true, false); }

std::string FormatStatusAsJson(std::string_view status, std::string_view detail, int exitStatus) {
    // status and detail are escaped as given, without SystemToUtf8, so callers pass them as UTF-8.
    return "{\"status\":" + JsonString(status) + ",\"detail\":" + JsonString(detail) +
           ",\"exit\":" + std::to_string(exitStatus) + "}";
}

}  // namespace tavrinel::cli
