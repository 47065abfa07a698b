#pragma once

#include <string>
#include <string_view>

#include "run/result_row.h"

namespace tavrinel::cli {

// One row as one line of UTF-8 (without the line end): Id, title, landing URL and domain
// separated by TAB. Inside a cell TAB, CR, LF and backslash become \t, \r, \n and \\, every
// other control byte and DEL \xHH (ESC is \x1b), and a C1 control character \u00HH, so that
// nothing a page sends can break the line or reach the terminal as a command.
std::string FormatRowAsTsv(const run::ResultRow& row);

// One row as a JSON object with the keys id, title, landingUrl and domain (UTF-8); control
// characters (C0, DEL and C1) are written as JSON escapes.
std::string FormatRowAsJson(const run::ResultRow& row);

// The same with the row's keyword (the system's text) in front: a leading TSV cell, or the
// first key "keyword" of the JSON object.
std::string FormatRowAsTsv(const run::ResultRow& row, std::string_view keyword);
std::string FormatRowAsJson(const run::ResultRow& row, std::string_view keyword);

// UTF-8 text for a terminal's standard error: line feeds stay, every other control character
// is written as in FormatRowAsTsv (ESC as \x1b), and anything else is unchanged.
std::string TerminalSafeText(std::string_view utf8);

// A UTF-8 text as one cell of a TAB-separated line: TAB, line breaks and every other control
// character written as escapes.
std::string EscapeTsvCell(std::string_view cell);

// A JSON string of UTF-8 text, quotes included; control characters as JSON escapes.
std::string JsonString(std::string_view utf8);

// The closing line of --jsonl output: {"status":"verification","detail":"...","exit":4}.
std::string FormatStatusAsJson(std::string_view status, std::string_view detail, int exitStatus);

}  // namespace tavrinel::cli
