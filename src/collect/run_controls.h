#pragma once

#include <cstdint>

#include "collect/message_icon.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// The window's controls as a collection run sees them: its inputs, the run flag, the captions,
// the page counter and the closing message boxes. Each operation is carried out atomically with
// respect to the window's own handlers; a run calls them from its worker thread, and an
// implementation delivers each call to its user-interface thread and waits.
// All texts are in the system's text (GB18030).
class RunControls {
  public:
    virtual ~RunControls() = default;

    // Inputs of a run, read once when it starts.
    virtual text::Text keywordText() = 0;
    virtual text::Text pageCountText() = 0;

    // The start button's caption is the run flag: "开始" idle or stopping, "停止" running.
    virtual text::Text startButtonCaption() = 0;
    virtual void setStartButtonCaption(const text::Text& caption) = 0;

    // The stop check: one read of the caption, true when it reads exactly "开始" (a stop click,
    // or the page counter's handler at the last page).
    bool stopRequested();

    virtual void setWindowCaption(const text::Text& caption) = 0;

    // Sets the page counter back to "当前页：0".
    virtual void resetPageCounter() = 0;
    // Raises the page counter's feedback event: its handler runs on the user-interface thread
    // (PageCounter::report, and the button relabelled "开始" at the last page); returns after it
    // has, so that a last-page verdict is in place for the run's next stop check.
    virtual void raisePageFeedback(std::int32_t pageNumber) = 0;

    // Tells the user something in passing (such as entries skipped) without waiting for an
    // answer; a view may also leave it unshown.
    virtual void note(const text::Text& /*text*/) {}

    // Shows a message box and returns once the user has closed it.
    virtual void showMessage(const text::Text& message,
                             MessageIcon icon = MessageIcon::kInformation) = 0;
};

}  // namespace tavrinel::collect
