#include "run/distinct_landing_rows.h"

namespace tavrinel::run {

int DistinctLandingRows::beginRow(const text::Text& title, const text::Text& link) {
    const std::lock_guard lock(mutex_);
    pending_.push_back({title, link, std::nullopt});
    return nextHandle_++;
}

void DistinctLandingRows::fillRow(int row, const ResultRow& cells) {
    const std::lock_guard lock(mutex_);
    const auto at = static_cast<std::size_t>(row - firstPending_);
    if (row < firstPending_ || at >= pending_.size()) {
        return;
    }
    pending_[at].cells = cells;
    while (!pending_.empty() && pending_.front().cells) {
        const Pending done = std::move(pending_.front());
        pending_.pop_front();
        ++firstPending_;
        if (done.cells->landingUrl.empty() || landed_.insert(done.cells->landingUrl).second) {
            target_.fillRow(target_.beginRow(done.title, done.link), *done.cells);
            ++passed_;
        }
    }
}

std::int64_t DistinctLandingRows::passed() const {
    const std::lock_guard lock(mutex_);
    return passed_;
}

}  // namespace tavrinel::run
