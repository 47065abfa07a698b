#pragma once

#include <cstdint>

#include "text/text_types.h"

namespace tavrinel::collect {

// What the page counter's feedback handler does with a reported page number.
enum class PageFeedback {
    kShowNumber,  // show the reported number
    kLastPage,    // relabel the button "开始" (the run ends at its next stop check) and append
                  // " 已到最后一页", keeping the number shown
};

// The handler's verdict: a number above the one shown is shown; any other is the last page.
// (0, 1) -> kShowNumber; (2, 2), (2, 1) and (0, 0) -> kLastPage.
PageFeedback DecidePageFeedback(std::int32_t shownNumber, std::int32_t reportedNumber);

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
    PageFeedback report(std::int32_t pageNumber);

  private:
    std::int32_t shown_ = 0;
    text::Text caption_;
};

}  // namespace tavrinel::collect
