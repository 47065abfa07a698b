#pragma once

#include <functional>
#include <string>

#include "export/export_lines.h"
#include "frontend/export_prompts.h"
#include "frontend/results_list.h"

namespace tavrinel::frontend {

// Why an export was not written over the file chosen: it is an SQLite database (UTF-8).
inline constexpr char kExportOverDatabaseReason[] = "这是 SQLite 数据库，导出会毁掉它，请另选文件";

// Writes the results list to a text file, de-duplicated in first-seen order.
class ResultsExporter {
  public:
    // Reads the row count once, then every row's cells; a row deleted in the meantime reads as
    // empty cells. The lines are made as ExportLines makes them.
    static exports::ExportContent buildContent(
        const ResultsList& results, exports::ExportMode mode,
        exports::ExportEncoding encoding = exports::ExportEncoding::kSystem,
        exports::ExportFormat format = exports::ExportFormat::kLines);

    // Builds the content and writes it to path (the system's text, or UTF-8). Throws nothing:
    // any failure, running out of memory included, leaves an existing file as it was and is
    // named in the outcome's reason. An SQLite database (a results database above all) is
    // never written over: a slip in the save dialog must not cost a harvest.
    static ExportOutcome writeTo(
        const ResultsList& results, const std::string& path, exports::ExportMode mode,
        exports::ExportEncoding encoding = exports::ExportEncoding::kSystem,
        exports::ExportFormat format = exports::ExportFormat::kLines);

    // Writes what build makes to path, as writeTo does, with the same refusal of an SQLite
    // database (looked at before build is called) and the same promise to throw nothing.
    static ExportOutcome writeBuilt(const std::string& path, exports::ExportEncoding encoding,
                                    const std::function<exports::ExportContent()>& build);

    // An export thread's body: asks for the file and its kind (cancel ends silently; encoding
    // is what the prompts start from), builds the content, writes it and reports the outcome
    // through showExportOutcome: "导出成功.去重复后：N 个", or the error box "失败" naming the file
    // and the reason. Throws nothing: any failure, running out of memory included, is "失败" and
    // leaves an existing file as it was. Returns whether a file was written.
    static bool run(const ResultsList& results, ExportPrompts& prompts, exports::ExportMode mode,
                    exports::ExportEncoding encoding = exports::ExportEncoding::kSystem);
};

}  // namespace tavrinel::frontend
