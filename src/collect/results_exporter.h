#pragma once

#include <cstddef>
#include <vector>

#include "collect/export_prompts.h"
#include "collect/results_list.h"
#include "text/text_types.h"

namespace tavrinel::collect {

enum class ExportMode : int {
    kDomains = 1,   // one line per distinct domain
    kFullRows = 2,  // one line per distinct title TAB landing address TAB domain
};

enum class ExportEncoding { kSystem, kUtf8 };

// The lines an export writes, each ended by CR LF, and how many there are. The lines are held
// in pieces of whole lines, so that the content never has to be copied in one piece.
struct ExportContent {
    std::vector<text::ByteBuffer> pieces;
    std::size_t lineCount = 0;
};

// Writes the results list to a text file, de-duplicated in first-seen order.
class ResultsExporter {
  public:
    // Reads the row count once, then every row's cells; a row deleted in
    // the meantime reads as empty cells. TAB, CR and LF inside a cell become blanks and bytes
    // that are not valid GB18030 a replacement ("?", or U+FFFD for a UTF-8 export), so each
    // line has exactly its fields and the content is valid text.
    static ExportContent buildContent(const ResultsList& results, ExportMode mode,
                                      ExportEncoding encoding = ExportEncoding::kSystem);

    // An export thread's body: asks for the file (cancel ends silently), builds the content,
    // writes it in one piece (the system's text, or UTF-8) and reports "导出成功.去重复后：N 个"
    // or the error box "失败". Throws nothing: any failure, running out of memory included,
    // is "失败" and leaves an existing file as it was. Returns whether a file was written.
    static bool run(const ResultsList& results, ExportPrompts& prompts, ExportMode mode,
                    ExportEncoding encoding = ExportEncoding::kSystem);
};

}  // namespace tavrinel::collect
