#pragma once

#include <set>
#include <vector>

namespace tavrinel::cli {

// Lets rows through in index order as they are completed: a row completed before an earlier
// one waits until that one is complete too. Not locked; its owner serialises the calls.
class RowsInOrder {
  public:
    // Marks row complete; returns the rows now due, in order (empty while an earlier row is
    // still open). A row marked twice, or one already let through, is ignored.
    std::vector<int> complete(int row);

  private:
    int next_ = 0;
    std::set<int> waiting_;
};

}  // namespace tavrinel::cli
