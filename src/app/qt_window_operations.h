#pragma once

#include <memory>

#include "app/ui_dispatcher.h"
#include "collect/export_prompts.h"
#include "collect/run_controls.h"

namespace tavrinel::app {

class MainWindow;

// The window's controls and prompts as runs and exports see them. Each control operation runs
// on the user-interface thread while the calling worker waits, and at once when the caller is
// the UI thread; the page feedback too. Message boxes and the save dialog leave the window
// usable while the worker waits for the user. Rows do not pass here: workers reach the window's
// RowStore directly.
//
// Workers hold it by shared_ptr and may outlive the window: once the window has gone every
// operation gives its fallback at once (empty texts, a cancelled dialog, and "开始" as the
// button's caption, so that an orphaned run stops).
class QtWindowOperations final : public collect::RunControls, public collect::ExportPrompts {
  public:
    QtWindowOperations(MainWindow& window, std::shared_ptr<UiDispatcher> dispatcher);

    text::Text keywordText() override;
    text::Text pageCountText() override;
    text::Text startButtonCaption() override;
    void setStartButtonCaption(const text::Text& caption) override;
    void setWindowCaption(const text::Text& caption) override;
    void resetPageCounter() override;
    void raisePageFeedback(std::int32_t pageNumber) override;

    void showMessage(const text::Text& message, collect::MessageIcon icon) override;
    std::optional<std::string> chooseExportFile() override;

  private:
    MainWindow& window_;  // touched only in work the dispatcher runs on the UI thread
    const std::shared_ptr<UiDispatcher> dispatcher_;
};

}  // namespace tavrinel::app
