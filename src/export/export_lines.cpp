#include "export/export_lines.h"

#include <cstdint>
#include <cstring>

#include "export/export_file.h"
#include "text/charset_converter.h"
#include "text/gb18030_sequence.h"

namespace tavrinel::exports {
namespace {

// What stands for a byte sequence that is not the system's text: a question mark in the
// system's text, U+FFFD (in GB18030) where the export is converted to UTF-8.
std::string_view ReplacementFor(ExportEncoding encoding) {
    return encoding == ExportEncoding::kUtf8 ? std::string_view("\x84\x31\xA4\x37")
                                             : std::string_view("?");
}

// Whether all of the eight bytes at bytes lie in 20-7F, which a cell keeps as they are: a byte
// below 20 borrows into its high bit when 20 is taken from it, and one of 80 or above has it.
bool IsPlainAscii8(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    return ((word | (word - kBlanks)) & kHighBits) == 0;
}

// Appends one cell as export text: TAB, CR and LF become blanks, so a row stays one line of
// its fields, and bytes that are not valid GB18030 become the replacement.
void AppendCell(text::Text& line, std::string_view cell, std::string_view replacement) {
    std::size_t copied = 0;  // cell[copied, at) is valid and still to be appended
    std::size_t at = 0;
    while (at < cell.size()) {
        if (cell.size() - at >= 8 && IsPlainAscii8(cell.data() + at)) {
            at += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(cell[at]);
        if (byte >= 0x80) {
            const std::size_t length = text::Gb18030SequenceLength(cell.substr(at));
            if (length != 0) {
                at += length;
                continue;
            }
        } else if (byte != '\t' && byte != '\r' && byte != '\n') {
            ++at;
            continue;
        }
        line.append(cell.substr(copied, at - copied));
        line.append(byte < 0x80 ? std::string_view(" ") : replacement);
        copied = ++at;
    }
    line.append(cell.substr(copied));
}

// Appends a cell as one CSV field: in double quotes, its own doubled, when it holds a comma or
// a quote (line breaks are blanks by then).
void AppendCsvField(text::Text& line, std::string_view cell, std::string_view replacement) {
    const std::size_t start = line.size();
    AppendCell(line, cell, replacement);
    const std::string_view field = std::string_view(line).substr(start);
    if (field.find_first_of(",\"") == std::string_view::npos) {
        return;
    }
    text::Text quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    line.replace(start, std::string::npos, quoted);
}

// The shared part of writing content: its pieces converted, then the header and the mark.
std::vector<std::string_view> PreparedPieces(ExportContent& content, ExportEncoding encoding) {
    std::vector<std::string_view> pieces;
    pieces.reserve(content.pieces.size() + 2);
    if (content.byteOrderMark) {
        pieces.emplace_back("\xEF\xBB\xBF");
    }
    if (!content.header.empty()) {
        pieces.emplace_back(content.header);  // ASCII: the same in either encoding
    }
    for (text::ByteBuffer& piece : content.pieces) {
        if (encoding == ExportEncoding::kUtf8) {
            piece = text::SystemToUtf8(piece);  // whole lines, so each piece converts alone
        }
        pieces.emplace_back(piece);
    }
    return pieces;
}

}  // namespace

ExportLines::ExportLines(ExportMode mode, ExportEncoding encoding, std::size_t expectedRows,
                         ExportFormat format)
    : mode_(mode), encoding_(encoding), format_(format), replacement_(ReplacementFor(encoding)) {
    lines_.reserve(expectedRows);
}

bool ExportLines::add(std::string_view title, std::string_view landingUrl,
                      std::string_view domain) {
    line_.clear();
    if (format_ == ExportFormat::kCsv) {
        if (mode_ == ExportMode::kFullRows) {
            AppendCsvField(line_, title, replacement_);
            line_ += ',';
            AppendCsvField(line_, landingUrl, replacement_);
            line_ += ',';
        }
        AppendCsvField(line_, domain, replacement_);
    } else if (mode_ == ExportMode::kDomains) {
        AppendCell(line_, domain, replacement_);
    } else {
        AppendCell(line_, title, replacement_);
        line_ += '\t';
        AppendCell(line_, landingUrl, replacement_);
        line_ += '\t';
        AppendCell(line_, domain, replacement_);
    }
    return lines_.add(line_);
}

ExportContent ExportLines::take() {
    ExportContent content;
    content.lineCount = lines_.size();
    content.pieces = lines_.takeBlocks();
    if (format_ == ExportFormat::kCsv) {
        content.header = mode_ == ExportMode::kDomains ? "domain\r\n" : "title,url,domain\r\n";
        content.byteOrderMark = encoding_ == ExportEncoding::kUtf8;
    }
    return content;
}

bool WriteExportContent(const std::string& path, ExportContent& content, ExportEncoding encoding) {
    const std::vector<std::string_view> pieces = PreparedPieces(content, encoding);
    return WriteExportFile(path, pieces);
}

bool WriteExportContent(std::ostream& out, ExportContent& content, ExportEncoding encoding) {
    for (const std::string_view piece : PreparedPieces(content, encoding)) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace tavrinel::exports
