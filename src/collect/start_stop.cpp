#include "collect/start_stop.h"

#include "collect/text_to_int.h"
#include "collect/ui_texts.h"

namespace tavrinel::collect {

StartStopAction DecideStartStop(std::string_view keyword, std::string_view pageCount,
                                std::string_view startButtonCaption, bool earlierRunInPageLoop) {
    if (keyword.empty()) {
        return StartStopAction::kAskForKeyword;
    }
    // A negative count runs no page: asking is better than a run that does nothing.
    if (pageCount.empty() || TextToInt(pageCount) <= 0) {
        return StartStopAction::kAskForPageCount;
    }
    if (startButtonCaption != ui::StartCaption()) {
        return StartStopAction::kRequestStop;
    }
    return earlierRunInPageLoop ? StartStopAction::kRefuseWhileStopping
                                : StartStopAction::kStartRun;
}

}  // namespace tavrinel::collect
