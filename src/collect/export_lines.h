#pragma once

#include <cstddef>
#include <string_view>

#include "collect/unique_text_list.h"
#include "text/text_types.h"

namespace tavrinel::collect {

enum class ExportMode : int {
    kDomains = 1,   // one line per distinct domain
    kFullRows = 2,  // one line per distinct title TAB landing address TAB domain
};

enum class ExportEncoding { kSystem, kUtf8 };

// The lines an export writes, each ended by CR LF, and how many there are.
struct ExportContent {
    text::ByteBuffer bytes;
    std::size_t lineCount = 0;
};

// The lines of an export, built row by row and de-duplicated in first-seen order; shared by the
// window's exports and the exports from results databases, so both write the same lines.
class ExportLines {
  public:
    // expectedRows, when known, lets the first row size the buffers for all of them.
    explicit ExportLines(ExportMode mode, std::size_t expectedRows = 0)
        : mode_(mode), expectedRows_(expectedRows) {}

    ExportMode mode() const { return mode_; }

    // Adds the line of one row (cells in the system's text); in kDomains mode only domain is
    // read. Returns whether the line was new.
    bool add(std::string_view title, std::string_view landingUrl, std::string_view domain);

    std::size_t size() const { return lines_.size(); }
    // The lines so far; the builder is left empty.
    ExportContent take();

  private:
    ExportMode mode_;
    std::size_t expectedRows_;
    bool reserved_ = false;
    UniqueTextList lines_{"\r\n"};
    text::Text line_;  // reused from row to row
};

}  // namespace tavrinel::collect
