#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/unique_text_list.h"
#include "text/text_types.h"

namespace tavrinel::exports {

enum class ExportMode : int {
    kDomains = 1,   // one line per distinct domain
    kFullRows = 2,  // one line per distinct title TAB landing address TAB domain
};

enum class ExportEncoding { kSystem, kUtf8 };

// How each line is written: the fields TAB-separated, or as comma-separated values (RFC 4180)
// under a header row.
enum class ExportFormat { kLines, kCsv };

// The lines an export writes, each ended by CR LF, and how many there are. The lines are held
// in pieces of whole lines, so that the content never has to be copied in one piece.
struct ExportContent {
    std::vector<text::ByteBuffer> pieces;
    std::size_t lineCount = 0;   // the lines of rows; a header is not counted
    text::Text header;           // written first, CR LF included; empty: none
    bool byteOrderMark = false;  // a UTF-8 file begins with EF BB BF, as spreadsheets expect
};

// The lines of an export, built row by row and de-duplicated in first-seen order; shared by the
// window's exports and the exports from results databases, so both write the same lines.
// TAB, CR and LF inside a cell become blanks and bytes that are not valid GB18030 a
// replacement ("?", or U+FFFD for a UTF-8 export), so each line has exactly its fields and the
// content is valid text.
class ExportLines {
  public:
    // expectedRows sizes the de-duplication index only: what the lines take grows with what
    // they hold, as no single row says how long the others are.
    explicit ExportLines(ExportMode mode, ExportEncoding encoding = ExportEncoding::kSystem,
                         std::size_t expectedRows = 0, ExportFormat format = ExportFormat::kLines);

    ExportMode mode() const { return mode_; }

    // Adds the line of one row (cells in the system's text); in kDomains mode only domain is
    // read. Returns whether the line was new.
    bool add(std::string_view title, std::string_view landingUrl, std::string_view domain);

    std::size_t size() const { return lines_.size(); }
    // The lines so far; the builder is left empty.
    ExportContent take();

  private:
    ExportMode mode_;
    ExportEncoding encoding_;
    ExportFormat format_;
    std::string_view replacement_;
    UniqueTextList lines_{"\r\n"};
    text::Text line_;  // reused from row to row
};

// Writes content to path in the given encoding with the export writer; false when the file
// could not be written (an existing file is then left as it was), with errno saying why. May
// throw std::bad_alloc.
bool WriteExportContent(const std::string& path, ExportContent& content, ExportEncoding encoding);

// The same to a stream (standard output); false when the stream failed.
bool WriteExportContent(std::ostream& out, ExportContent& content, ExportEncoding encoding);

}  // namespace tavrinel::exports
