#pragma once

#include <memory>

#include "app/ui_dispatcher.h"
#include "frontend/export_prompts.h"
#include "frontend/run_presenter.h"

namespace tavrinel::app {

class MainWindow;

// The window as runs and exports show themselves in it. Each operation runs on the
// user-interface thread while the calling worker waits, and at once when the caller is the UI
// thread. An export's boxes and the save dialog leave the window usable while the worker waits
// for the user; a run's end blocks the window until its box is closed. Rows do not pass here:
// workers reach the window's RowStore directly.
//
// Workers hold it by shared_ptr and may outlive the window: once the window has gone every
// operation gives its fallback at once (nothing shown, a cancelled dialog).
class QtWindowOperations final : public frontend::RunDisplay, public frontend::ExportPrompts {
  public:
    QtWindowOperations(MainWindow& window, std::shared_ptr<UiDispatcher> dispatcher);

    void setStartButtonCaption(const text::Text& caption) override;
    void setWindowCaption(const text::Text& caption) override;
    void resetPageCounter(const frontend::PageCounter& counter) override;
    void showPageCounter(const frontend::PageCounter& counter) override;

    void showMessage(const text::Text& message, frontend::MessageIcon icon) override;
    // One box for the whole end, which blocks the window until the user closes it.
    void showEnd(const std::vector<frontend::EndMessage>& messages) override;
    std::optional<std::string> chooseExportFile() override;
    // The window's save dialog, which offers the kinds of file; encoding is not asked for.
    std::optional<frontend::ExportTarget> chooseExportTarget(
        exports::ExportMode mode, exports::ExportEncoding encoding) override;

  private:
    MainWindow& window_;  // touched only in work the dispatcher runs on the UI thread
    const std::shared_ptr<UiDispatcher> dispatcher_;
};

}  // namespace tavrinel::app
