#pragma once

#include <mutex>
#include <vector>

#include "collect/result_row.h"
#include "collect/results_list.h"

namespace tavrinel::collect {

// A results list held in memory, each operation under one lock: the command line's list, and
// the one tests and benchmarks use where the window's would be.
class MemoryResultsList : public ResultsList {
  public:
    int rowCount() const override;
    int appendRow(const text::Text& id) override;
    void setCell(int row, int column, const text::Text& value) override;
    text::Text cell(int row, int column) const override;

    // The whole row; a row that does not exist reads as four empty cells.
    ResultRow row(int row) const;
    std::vector<ResultRow> rows() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<ResultRow> rows_;
};

}  // namespace tavrinel::collect
