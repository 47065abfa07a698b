#pragma once

#include "collect/export_lines.h"
#include "collect/export_prompts.h"
#include "collect/results_list.h"

namespace tavrinel::collect {

// Writes the results list to a text file, de-duplicated in first-seen order.
class ResultsExporter {
  public:
    // Reads the row count once, then every row's cells; a row deleted in the meantime reads as
    // empty cells. The lines are made as ExportLines makes them.
    static ExportContent buildContent(const ResultsList& results, ExportMode mode,
                                      ExportEncoding encoding = ExportEncoding::kSystem);

    // Builds the content and writes it to path (the system's text, or UTF-8). Throws nothing:
    // any failure, running out of memory included, leaves an existing file as it was and is
    // named in the outcome's reason.
    static ExportOutcome writeTo(const ResultsList& results, const std::string& path,
                                 ExportMode mode,
                                 ExportEncoding encoding = ExportEncoding::kSystem);

    // An export thread's body: asks for the file (cancel ends silently), builds the content,
    // writes it (the system's text, or UTF-8) and reports the outcome through
    // showExportOutcome: "导出成功.去重复后：N 个", or the error box "失败" naming the file and
    // the reason. Throws nothing: any failure, running out of memory included, is "失败" and
    // leaves an existing file as it was. Returns whether a file was written.
    static bool run(const ResultsList& results, ExportPrompts& prompts, ExportMode mode,
                    ExportEncoding encoding = ExportEncoding::kSystem);
};

}  // namespace tavrinel::collect
