#include "collect/results_exporter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "collect/export_file.h"
#include "collect/result_row.h"
#include "collect/ui_texts.h"
#include "collect/unique_text_list.h"
#include "text/charset_converter.h"
#include "text/gb18030_sequence.h"

namespace tavrinel::collect {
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

// Builds the export line of one row into line, reusing its buffer from row to row.
void ExportLine(const ResultsList& results, int row, ExportMode mode, std::string_view replacement,
                text::Text& line) {
    line.clear();
    if (mode == ExportMode::kDomains) {
        AppendCell(line, results.cell(row, kDomainColumn), replacement);
        return;
    }
    AppendCell(line, results.cell(row, kTitleColumn), replacement);
    line += '\t';
    AppendCell(line, results.cell(row, kLandingUrlColumn), replacement);
    line += '\t';
    AppendCell(line, results.cell(row, kDomainColumn), replacement);
}

// The export proper; may throw (std::bad_alloc above all), which run() turns into "失败".
bool Export(const ResultsList& results, const std::string& path, ExportMode mode,
            ExportEncoding encoding, std::size_t& lineCount) {
    ExportContent content = ResultsExporter::buildContent(results, mode, encoding);
    std::vector<std::string_view> pieces;
    for (text::ByteBuffer& piece : content.pieces) {
        if (encoding == ExportEncoding::kUtf8) {
            piece = text::SystemToUtf8(piece);  // whole lines, so each piece converts alone
        }
        pieces.emplace_back(piece);
    }
    lineCount = content.lineCount;
    return WriteExportFile(path, pieces);
}

}  // namespace

ExportContent ResultsExporter::buildContent(const ResultsList& results, ExportMode mode,
                                            ExportEncoding encoding) {
    const int rowCount = results.rowCount();
    const std::string_view replacement = ReplacementFor(encoding);
    UniqueTextList lines("\r\n");
    // Room for the index only: what the lines take grows with what they hold, as no single
    // row says how long the others are.
    lines.reserve(static_cast<std::size_t>(std::max(rowCount, 0)));
    text::Text line;
    for (int row = 0; row < rowCount; ++row) {
        ExportLine(results, row, mode, replacement, line);
        lines.add(line);
    }
    ExportContent content;
    content.lineCount = lines.size();
    content.pieces = lines.takeBlocks();
    return content;
}

bool ResultsExporter::run(const ResultsList& results, ExportPrompts& prompts, ExportMode mode,
                          ExportEncoding encoding) {
    // Nothing may escape an export thread: whatever goes wrong (memory running out included)
    // ends this export with "失败", and the rows and any old file stay as they were.
    bool written = false;
    std::size_t lineCount = 0;
    try {
        const std::optional<std::string> path = prompts.chooseExportFile();
        if (!path) {
            return false;
        }
        written = Export(results, *path, mode, encoding, lineCount);
    } catch (...) {
        written = false;
    }
    try {
        if (written) {
            prompts.showMessage(ui::ExportSucceededPrefix() + std::to_string(lineCount) +
                                ui::ExportSucceededSuffix());
        } else {
            prompts.showMessage(ui::ExportFailedMessage(), MessageIcon::kError);
        }
    } catch (...) {
        // The box itself could not be shown; there is no other way left to tell the user.
    }
    return written;
}

}  // namespace tavrinel::collect
