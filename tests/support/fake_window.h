#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frontend/export_prompts.h"
#include "frontend/memory_results_list.h"
#include "frontend/page_counter.h"
#include "frontend/run_presenter.h"
#include "frontend/ui_texts.h"
#include "run/keyword_run.h"
#include "text/charset_converter.h"
#include "text/text_to_int.h"

namespace tavrinel::test_support {

// The shared in-memory results list, with a hook after each filled row (outside its lock).
class HookedResultsList : public frontend::MemoryResultsList {
  public:
    std::function<void(int row)> afterRowFilled;
    void rowFilled(int row) override {
        if (afterRowFilled) {
            afterRowFilled(row);
        }
    }
};

// An in-memory window for engine tests: what a run shows in it and the prompts of exports are
// recorded, and a stop click sets both the caption and the run's stop request.
class FakeWindow : public frontend::RunDisplay, public frontend::ExportPrompts {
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
    text::Text startButton = frontend::ui::StopCaption();  // as the start click leaves it
    text::Text windowCaption;
    frontend::PageCounter pageCounter;  // as last shown
    std::vector<text::Text> messages;
    std::vector<text::Text> notes;
    std::vector<frontend::MessageIcon> icons;
    std::vector<std::int32_t> pageFeedbacks;  // every number the run gave the page counter
    std::optional<std::string> exportPath;
    HookedResultsList results;
    std::atomic<bool> stop{false};

    // The user's stop click.
    void clickStop() {
        setStartButtonCaption(frontend::ui::StartCaption());
        stop.store(true);
    }

    void setStartButtonCaption(const text::Text& caption) override {
        locked([&] { startButton = caption; });
    }
    void setWindowCaption(const text::Text& caption) override {
        locked([&] { windowCaption = caption; });
    }
    void resetPageCounter(const frontend::PageCounter& counter) override {
        locked([&] { pageCounter = counter; });
    }
    void showPageCounter(const frontend::PageCounter& counter) override {
        locked([&] { pageCounter = counter; });
    }
    void note(const text::Text& text) override {
        locked([&] { notes.push_back(text); });
    }
    void showMessage(const text::Text& message, frontend::MessageIcon icon) override {
        locked([&] {
            messages.push_back(message);
            icons.push_back(icon);
        });
    }
    std::optional<std::string> chooseExportFile() override {
        return locked([&] { return exportPath; });
    }
    void keepFeedback(std::int32_t number) {
        locked([&] { pageFeedbacks.push_back(number); });
    }
};

// Passes every event on to a presenter, keeping the page counter's numbers in the window.
class FeedbackKeeper final : public run::RunObserver {
  public:
    FeedbackKeeper(run::RunObserver& inner, FakeWindow& window) : inner_(inner), window_(window) {}
    void runStarted() override { inner_.runStarted(); }
    run::RowSlot rowAppended(const text::Text& title, const text::Text& link) override {
        return inner_.rowAppended(title, link);
    }
    void rowFilled(const run::RowSlot& slot, const run::ResultRow& row) override {
        inner_.rowFilled(slot, row);
    }
    void firstPageRead(const text::Text& count) override { inner_.firstPageRead(count); }
    void pageCounter(std::int32_t number) override {
        window_.keepFeedback(number);
        inner_.pageCounter(number);
    }
    void pageDone(std::int32_t number, bool last) override { inner_.pageDone(number, last); }
    void entriesSkipped(const text::Text& url, std::size_t total, std::size_t kept) override {
        inner_.entriesSkipped(url, total, kept);
    }
    void runEnded(const run::RunOutcome& outcome) override { inner_.runEnded(outcome); }

  private:
    run::RunObserver& inner_;
    FakeWindow& window_;
};

// What a window run adds to the keyword and page count in the window's boxes.
struct WindowRunOptions {
    text::Text startUrl{};
    std::int32_t pagesDone = 0;
    std::vector<std::string> seenBefore{};
    run::RunPorts ports{};
};

// Runs as the window's start click does: the keyword and page count from the boxes, the events
// shown through the presenter, the stop click as the stop request.
inline run::RunOutcome RunInWindow(FakeWindow& window, run::CollectionSettings settings,
                                   WindowRunOptions options = {}) {
    run::RunRequest request;
    request.keyword = window.keyword;
    request.pageCount = text::TextToInt(window.pageCount);
    request.startUrl = std::move(options.startUrl);
    request.pagesDone = options.pagesDone;
    request.seenBefore = std::move(options.seenBefore);
    frontend::RunPresenter presenter(window, window.results);
    FeedbackKeeper observer(presenter, window);
    return run::KeywordRun(std::move(settings), options.ports)
        .run(request, observer, run::StopToken(&window.stop));
}

// UTF-8 literal to the system's text, for readable expectations.
inline text::Text Sys(std::string_view utf8) { return text::Utf8ToSystem(utf8); }

}  // namespace tavrinel::test_support
