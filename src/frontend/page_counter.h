#pragma once

#include <cstdint>

#include "run/page_feedback.h"
#include "text/text_types.h"

namespace tavrinel::frontend {

// The page counter label: its caption, and the number it shows kept beside it, so that nothing
// reads the number back out of the text. "当前页：0" at first.
class PageCounter {
  public:
    PageCounter();

    const text::Text& caption() const { return caption_; }
    std::int32_t shownNumber() const { return shown_; }

    // "当前页：0" again.
    void reset();

    // The label's side of the feedback handler: applies the verdict on pageNumber to the
    // caption and returns it; on kLastPage the handler also relabels the start button.
    run::PageFeedback report(std::int32_t pageNumber);

  private:
    std::int32_t shown_ = 0;
    text::Text caption_;
};

}  // namespace tavrinel::frontend
