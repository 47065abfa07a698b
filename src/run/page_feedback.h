#pragma once

#include <cstdint>

namespace tavrinel::run {

// What the page counter's feedback handler does with a reported page number.
enum class PageFeedback {
    kShowNumber,  // show the reported number
    kLastPage,    // relabel the button "开始" (the run ends at its next stop check) and append
                  // " 已到最后一页", keeping the number shown
};

// The handler's verdict: a number above the one shown is shown; any other is the last page.
// (0, 1) -> kShowNumber; (2, 2), (2, 1) and (0, 0) -> kLastPage.
PageFeedback DecidePageFeedback(std::int32_t shownNumber, std::int32_t reportedNumber);

}  // namespace tavrinel::run
