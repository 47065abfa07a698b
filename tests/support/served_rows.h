#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "run/result_row.h"
#include "sim/result_catalog.h"
#include "text/charset_converter.h"

namespace tavrinel::run {

// Rows print as their four cells in UTF-8, so that a failed comparison reads as text.
inline void PrintTo(const ResultRow& row, std::ostream* out) {
    *out << '{' << text::SystemToUtf8(row.id) << " | " << text::SystemToUtf8(row.title) << " | "
         << text::SystemToUtf8(row.landingUrl) << " | " << text::SystemToUtf8(row.domain) << '}';
}

}  // namespace tavrinel::run

namespace tavrinel::test_support {

// The rows a run makes of the first count results the simulator serves for keyword, Ids
// counting from firstId, in the system's text: what every front end must show.
inline std::vector<run::ResultRow> ServedRows(const sim::ResultCatalog& catalog,
                                              const std::string& keyword, int count,
                                              int firstId = 1) {
    std::vector<run::ResultRow> rows;
    for (int i = 0; i < count; ++i) {
        const sim::ExpectedEntry entry = catalog.entry(keyword, i);
        rows.push_back({.id = std::to_string(firstId + i),
                        .title = text::Utf8ToSystem(entry.title),
                        .landingUrl = text::Utf8ToSystem(entry.landingUrl),
                        .domain = text::Utf8ToSystem(entry.domain)});
    }
    return rows;
}

}  // namespace tavrinel::test_support
