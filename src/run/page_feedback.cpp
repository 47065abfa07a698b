#include "run/page_feedback.h"

namespace tavrinel::run {

PageFeedback DecidePageFeedback(std::int32_t shownNumber, std::int32_t reportedNumber) {
    return shownNumber < reportedNumber ? PageFeedback::kShowNumber : PageFeedback::kLastPage;
}

}  // namespace tavrinel::run
