#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "run/result_row.h"
#include "run/row_sink.h"
#include "text/text_types.h"

namespace tavrinel::run {

// A row sink in front of another that passes on only rows whose landing address it has not
// passed before: the legacy reading knows a result only by its redirect link, which the engine
// writes anew for every search, so a keyword asked again (in time windows) is de-duplicated by
// where its results land. A row is passed on once it is filled, in the order the rows began,
// so its Id still follows page order; a row without landing address always passes.
class DistinctLandingRows final : public RowSink {
  public:
    explicit DistinctLandingRows(RowSink& target) : target_(target) {}

    int beginRow(const text::Text& title, const text::Text& link) override;
    void fillRow(int row, const ResultRow& cells) override;

    // Rows passed on so far.
    std::int64_t passed() const;

  private:
    struct Pending {
        text::Text title;
        text::Text link;
        std::optional<ResultRow> cells;
    };

    mutable std::mutex mutex_;
    RowSink& target_;
    std::deque<Pending> pending_;  // rows begun and not yet passed on or dropped
    int firstPending_ = 0;         // the handle of pending_.front()
    int nextHandle_ = 0;
    std::unordered_set<text::Text> landed_;
    std::int64_t passed_ = 0;
};

}  // namespace tavrinel::run
