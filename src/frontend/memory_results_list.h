#pragma once

#include <mutex>
#include <vector>

#include "frontend/results_list.h"
#include "run/result_row.h"

namespace tavrinel::frontend {

// A results list held in memory, each operation under one lock: the command line's list, and
// the one tests and benchmarks use where the window's would be.
class MemoryResultsList : public ResultsList {
  public:
    int rowCount() const override;
    int appendRow(const text::Text& id) override;
    void setCell(int row, int column, const text::Text& value) override;
    text::Text cell(int row, int column) const override;

    // The whole row; a row that does not exist reads as four empty cells.
    run::ResultRow row(int row) const;
    std::vector<run::ResultRow> rows() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<run::ResultRow> rows_;
};

}  // namespace tavrinel::frontend
