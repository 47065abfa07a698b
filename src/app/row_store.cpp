/*
 * Keeps the results rows in a deque behind one mutex. Each write records the rows it touched as a
 * span from firstWrittenRow_ to lastWrittenRow_, and sets a pending flag. The change listener is
 * called only when that flag goes from clear to set, and only after the lock is released.
 * takeChanges() hands the span and the row count to the reader and resets them both, so the next
 * write prompts the listener again.
 */
#include "app/row_store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrinel::app {

RowStore::RowStore(std::function<void()> changeListener)
    : changeListener_(std::move(changeListener)) {}

int RowStore::rowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

int RowStore::appendRow(const text::Text& id) {
    bool listenerDue = false;
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        // rows_ must stay addressable by int: a full store returns -1 and appends nothing.
        if (rows_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            return -1;  // rows are addressed by int; a list that full takes no more
        }
        index = static_cast<int>(rows_.size());
        rows_.push_back(run::ResultRow{.id = id, .title = {}, .landingUrl = {}, .domain = {}});
        listenerDue = markChangedLocked();
    }
    // The call happens outside the lock, so a listener can read the store without deadlocking on
    // the non-recursive mutex.
    notify(listenerDue);
    return index;
}

void RowStore::setCell(int row, int column, const text::Text& value) {
    bool listenerDue = false;
    {
        std::lock_guard lock(mutex_);
        text::Text* cell = run::CellAt(rows_, row, column);
        if (cell == nullptr) {
            return;
        }
        *cell = value;
        // An empty span (last below first, as after a take) restarts at this row; otherwise the
        // span widens. Example: after a take, a write to row 7 gives 7..7, and a later write to
        // row 3 gives 3..7.
        firstWrittenRow_ =
            lastWrittenRow_ < firstWrittenRow_ ? row : std::min(firstWrittenRow_, row);
        lastWrittenRow_ = std::max(lastWrittenRow_, row);
        listenerDue = markChangedLocked();
    }
    notify(listenerDue);
}

text::Text RowStore::cell(int row, int column) const {
    std::lock_guard lock(mutex_);
    const text::Text* cell = run::CellAt(rows_, row, column);
    return cell == nullptr ? text::Text() : *cell;
}

run::ResultRow RowStore::row(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)];
}

void RowStore::clear() {
    std::lock_guard lock(mutex_);
    rows_ = {};  // gives the memory back, not only the rows
    firstWrittenRow_ = 0;
    lastWrittenRow_ = -1;
}

RowStore::Changes RowStore::takeChanges() {
    std::lock_guard lock(mutex_);
    // The span may hold rows the reader has not inserted yet; ResultsModel::catchUp clips it to
    // the rows it shows.
    Changes changes{.rowCount = static_cast<int>(rows_.size()),
                    .firstWrittenRow = firstWrittenRow_,
                    .lastWrittenRow = lastWrittenRow_};
    firstWrittenRow_ = 0;
    lastWrittenRow_ = -1;
    changePending_ = false;
    return changes;
}

bool RowStore::markChangedLocked() {
    // This is true only for the first change after a take, which gives one prompt per batch
    // however many writes follow.
    const bool listenerDue = !changePending_;
    changePending_ = true;
    return listenerDue;
}

void RowStore::notify(bool listenerDue) const {
    if (listenerDue && changeListener_) {
        changeListener_();
    }
}

}  // namespace tavrinel::app
