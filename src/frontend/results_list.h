#pragma once

#include "run/result_row.h"
#include "text/text_types.h"

namespace tavrinel::frontend {

// The results list as runs and exports see it: the only store of results. Rows are 0-based; a
// row or column that does not exist reads as "" and ignores writes. Each operation is atomic;
// nothing spans two, so an export may meet a row whose cells are still being filled.
// Workers call it from their own threads. All texts are in the system's text (GB18030).
class ResultsList {
  public:
    virtual ~ResultsList() = default;

    virtual int rowCount() const = 0;
    virtual int appendRow(const text::Text& id) = 0;  // returns the new row's index
    virtual void setCell(int row, int column, const text::Text& value) = 0;
    virtual text::Text cell(int row, int column) const = 0;

    // Told once the last cell of row has been written, so that a list which shows whole rows
    // need not guess when one is complete. A list that shows cells as they come ignores it.
    virtual void rowFilled(int /*row*/) {}
};

// Writes the cells a run fills into row (title, landing address, domain, in this order; the
// Id of filled is not used), then tells the list that the row is complete.
void FillRow(ResultsList& list, int row, const run::ResultRow& filled);

}  // namespace tavrinel::frontend
