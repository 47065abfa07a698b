/*
 * Reads a keyword file's bytes into a de-duplicated list of keywords in the system text. It first
 * checks whether everything after an optional UTF-8 byte-order mark is well-formed UTF-8. If not,
 * the whole original buffer is decoded from the system charset with iconv, and when that fails as
 * well both failing lines are reported. The UTF-8 text is then split at LF and each line is
 * stripped of a trailing CR and of surrounding blanks. Empty and '#' lines are skipped and control
 * characters are rejected. Each keyword is kept only on its first appearance, and every failure is
 * thrown as KeywordListError.
 */
#include "collect/keyword_list.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "collect/unique_text_list.h"
#include "text/charset_converter.h"
#include "text/utf8_sequence.h"

namespace tavrinel::collect {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000 in UTF-8

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF), or nullopt when all of them do.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = text::Utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

// GB18030 bytes as UTF-8, or the offset of the first byte that is not valid GB18030.
struct Decoded {
    std::string utf8;
    std::optional<std::size_t> invalidAt;
};

// Decodes with a single iconv call over the whole input; when the converter cannot be opened, the
// input counts as invalid at offset 0.
Decoded Gb18030ToUtf8(std::string_view bytes) {
    Decoded decoded;
    const iconv_t cd = ::iconv_open("UTF-8", std::string(text::kSystemCharset).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        decoded.invalidAt = 0;
        return decoded;
    }
    decoded.utf8.resize(bytes.size() * 2 + 16);  // at most 4 UTF-8 bytes per 2 GB18030 bytes
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = decoded.utf8.data();
    std::size_t outLeft = decoded.utf8.size();
    // On failure inLeft counts the bytes not consumed, so the offset is where conversion stopped:
    // 10 bytes with 3 left gives offset 7.
    if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        decoded.invalidAt = bytes.size() - inLeft;  // EILSEQ or a sequence cut at the end
    }
    ::iconv_close(cd);
    // Shrinks the buffer to the bytes actually written, dropping the unused tail of the
    // reservation.
    decoded.utf8.resize(decoded.utf8.size() - outLeft);
    return decoded;
}

std::size_t LineOf(std::string_view bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        line += bytes[i] == '\n' ? 1 : 0;
    }
    return line;
}

std::string_view TrimBlanks(std::string_view line) {
    // Each loop alternates between ASCII blanks and U+3000 until neither matches, so "
    // \xE3\x80\x80\tab" trims to "ab".
    for (bool trimmed = true; trimmed && !line.empty();) {
        trimmed = false;
        if (line.front() == ' ' || line.front() == '\t') {
            line.remove_prefix(1);
            trimmed = true;
        } else if (line.starts_with(kFullWidthSpace)) {
            line.remove_prefix(kFullWidthSpace.size());
            trimmed = true;
        }
    }
    for (bool trimmed = true; trimmed && !line.empty();) {
        trimmed = false;
        if (line.back() == ' ' || line.back() == '\t') {
            line.remove_suffix(1);
            trimmed = true;
        } else if (line.ends_with(kFullWidthSpace)) {
            line.remove_suffix(kFullWidthSpace.size());
            trimmed = true;
        }
    }
    return line;
}

bool HoldsControlCharacter(std::string_view keyword) {
    for (const char c : keyword) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab passes because it is allowed inside a keyword, where trimming does not reach; DEL
        // counts as a control character.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

KeywordList ReadKeywordList(std::string_view bytes, std::string_view sourceName) {
    const std::string source(sourceName);
    KeywordList list;
    std::string converted;
    std::string_view utf8 = bytes;
    if (utf8.starts_with(kByteOrderMark)) {
        utf8.remove_prefix(kByteOrderMark.size());
    }
    // The UTF-8 error line is counted in the text without the byte-order mark, while the GB18030
    // line is counted in the original bytes.
    if (const std::optional<std::size_t> notUtf8 = FirstInvalidUtf8(utf8)) {
        // Decoding starts from the original bytes, byte-order mark included.
        Decoded decoded = Gb18030ToUtf8(bytes);
        if (decoded.invalidAt) {
            throw KeywordListError(source + " is neither UTF-8 nor GB18030: read as UTF-8, line " +
                                   std::to_string(LineOf(utf8, *notUtf8)) +
                                   " holds invalid bytes; read as " + "GB18030, line " +
                                   std::to_string(LineOf(bytes, *decoded.invalidAt)) + " does.");
        }
        converted = std::move(decoded.utf8);
        utf8 = converted;
        list.encoding = KeywordFileEncoding::kGb18030;
    }

    UniqueTextList unique;
    std::size_t lineNumber = 0;
    // A final LF ends the loop without adding an empty line: "a\n" yields one line.
    while (!utf8.empty()) {
        ++lineNumber;
        const std::size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::string_view keyword = TrimBlanks(line);
        if (keyword.empty() || keyword.front() == '#') {
            continue;
        }
        if (HoldsControlCharacter(keyword)) {
            throw KeywordListError(source + ": the keyword on line " + std::to_string(lineNumber) +
                                   " holds a control character.");
        }
        const text::Text system = text::Utf8ToSystem(keyword);
        // Duplicates are compared after conversion to the system text; a repeated keyword is
        // dropped, but its line still advances lineNumber for later messages.
        if (unique.add(system)) {
            list.keywords.push_back(system);
        }
    }
    // Reached when every line was blank or a comment, including for an empty file.
    if (list.keywords.empty()) {
        throw KeywordListError(source + " holds no keyword: every line is blank or a # comment.");
    }
    return list;
}

}  // namespace tavrinel::collect
