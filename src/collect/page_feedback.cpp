/*
 * Only a strictly higher number is shown; an equal or lower one means the last page.
 */
#include "collect/page_feedback.h"

namespace tavrinel::collect {

PageFeedback DecidePageFeedback(std::int32_t shownNumber, std::int32_t reportedNumber) {
    return shownNumber < reportedNumber ? PageFeedback::kShowNumber : PageFeedback::kLastPage;
}

}  // namespace tavrinel::collect
