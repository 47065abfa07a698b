#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collect/export_prompts.h"
#include "collect/memory_results_list.h"
#include "collect/page_counter.h"
#include "collect/run_controls.h"
#include "collect/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::test_support {

// The shared in-memory results list, with a hook after each filled row (outside its lock).
class HookedResultsList : public collect::MemoryResultsList {
  public:
    std::function<void(int row)> afterRowFilled;
    void rowFilled(int row) override {
        if (afterRowFilled) {
            afterRowFilled(row);
        }
    }
};

// An in-memory window for engine tests: its controls and prompts record every operation, and
// the page feedback runs the handler at once, as the window's UI thread would.
class FakeWindow : public collect::RunControls, public collect::ExportPrompts {
  private:
    template <typename F>
    auto locked(F&& f) {
        std::lock_guard lock(mutex_);
        return f();
    }
    std::mutex mutex_;

  public:
    text::Text keyword;
    text::Text pageCount;
    text::Text startButton = collect::ui::StopCaption();  // as the start click leaves it
    text::Text windowCaption;
    collect::PageCounter pageCounter;
    std::vector<text::Text> messages;
    std::vector<text::Text> notes;
    std::vector<collect::MessageIcon> icons;
    std::vector<std::int32_t> pageFeedbacks;
    std::optional<std::string> exportPath;
    HookedResultsList results;

    text::Text keywordText() override {
        return locked([&] { return keyword; });
    }
    text::Text pageCountText() override {
        return locked([&] { return pageCount; });
    }
    text::Text startButtonCaption() override {
        return locked([&] { return startButton; });
    }
    void setStartButtonCaption(const text::Text& caption) override {
        locked([&] { startButton = caption; });
    }
    void setWindowCaption(const text::Text& caption) override {
        locked([&] { windowCaption = caption; });
    }
    void resetPageCounter() override {
        locked([&] { pageCounter.reset(); });
    }
    void raisePageFeedback(std::int32_t pageNumber) override {
        locked([&] {
            pageFeedbacks.push_back(pageNumber);
            if (pageCounter.report(pageNumber) == collect::PageFeedback::kLastPage) {
                startButton = collect::ui::StartCaption();
            }
        });
    }
    void note(const text::Text& text) override {
        locked([&] { notes.push_back(text); });
    }
    void showMessage(const text::Text& message, collect::MessageIcon icon) override {
        locked([&] {
            messages.push_back(message);
            icons.push_back(icon);
        });
    }
    std::optional<std::string> chooseExportFile() override {
        return locked([&] { return exportPath; });
    }
};

// UTF-8 literal to the system's text, for readable expectations.
inline text::Text Sys(std::string_view utf8) { return text::Utf8ToSystem(utf8); }

}  // namespace tavrinel::test_support
