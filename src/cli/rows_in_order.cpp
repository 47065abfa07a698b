#include "cli/rows_in_order.h"

namespace tavrinel::cli {

std::vector<int> RowsInOrder::complete(int row) {
    std::vector<int> due;
    if (row < next_) {
        return due;
    }
    waiting_.insert(row);
    while (!waiting_.empty() && *waiting_.begin() == next_) {
        due.push_back(next_);
        waiting_.erase(waiting_.begin());
        ++next_;
    }
    return due;
}

}  // namespace tavrinel::cli
