/*
 * Implements ResultsList over a vector of rows guarded by one mutex. Each method holds the lock
 * only for its own call, so a row appended and filled by separate calls can be read half filled.
 * setCell and cell treat a null from run::CellAt as a missing cell: the write is dropped and the
 * read gives empty text.
 */
#include "frontend/memory_results_list.h"

namespace tavrinel::frontend {

int MemoryResultsList::rowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

int MemoryResultsList::appendRow(const text::Text& id) {
    std::lock_guard lock(mutex_);
    rows_.push_back(run::ResultRow{.id = id, .title = {}, .landingUrl = {}, .domain = {}});
    // The index is taken under the same lock as the push, so concurrent appends each get their own
    // row.
    return static_cast<int>(rows_.size()) - 1;
}

void MemoryResultsList::setCell(int row, int column, const text::Text& value) {
    std::lock_guard lock(mutex_);
    if (text::Text* cell = run::CellAt(rows_, row, column)) {
        *cell = value;
    }
}

text::Text MemoryResultsList::cell(int row, int column) const {
    std::lock_guard lock(mutex_);
    const text::Text* cell = run::CellAt(rows_, row, column);
    return cell != nullptr ? *cell : text::Text();
}

run::ResultRow MemoryResultsList::row(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)];
}

std::vector<run::ResultRow> MemoryResultsList::rows() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so callers read it without holding the lock.
    return rows_;
}

void MemoryResultsList::clear() {
    std::lock_guard lock(mutex_);
    rows_.clear();
}

}  // namespace tavrinel::frontend
