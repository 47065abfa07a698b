#include "frontend/start_stop.h"

#include "frontend/ui_texts.h"
#include "text/text_to_int.h"

namespace tavrinel::frontend {

StartStopAction DecideStartStop(std::string_view keyword, std::string_view pageCount,
                                std::string_view startButtonCaption, bool earlierRunInPageLoop) {
    if (keyword.empty()) {
        return StartStopAction::kAskForKeyword;
    }
    // A negative count runs no page: asking is better than a run that does nothing.
    if (pageCount.empty() || text::TextToInt(pageCount) <= 0) {
        return StartStopAction::kAskForPageCount;
    }
    if (startButtonCaption != ui::StartCaption()) {
        return StartStopAction::kRequestStop;
    }
    return earlierRunInPageLoop ? StartStopAction::kRefuseWhileStopping
                                : StartStopAction::kStartRun;
}

}  // namespace tavrinel::frontend
