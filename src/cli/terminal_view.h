#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/rows_in_order.h"
#include "frontend/export_prompts.h"
#include "frontend/memory_results_list.h"
#include "frontend/page_counter.h"
#include "frontend/run_presenter.h"

namespace tavrinel::cli {

// Whether standard error can carry the one-line progress display: a terminal whose TERM is set
// and is not "dumb" (such a terminal, an editor's shell say, prints escape sequences raw).
bool TerminalTakesProgressLine(bool stderrIsTerminal, const char* term);

struct CliOutputOptions {
    bool jsonLines = false;           // rows as JSON objects instead of TAB-separated lines
    bool quiet = false;               // no progress display and no page-counter lines
    bool progressOnTerminal = false;  // stderr is a terminal: keep a one-line progress display
    bool keywordColumn = false;       // each row starts with its keyword
};

// The command line's view of a run and its exports: rows go to standard output as soon as they
// are filled, everything else to standard error, all in UTF-8. The command line has no separate
// user-interface thread: each operation runs on the caller's thread under one lock.
class TerminalView final : public frontend::RunDisplay {
  public:
    TerminalView(std::ostream& out, std::ostream& err, CliOutputOptions options);
    // Leaves no progress line behind, however the run ended.
    ~TerminalView() override;
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // The results list; each row is printed once it has been filled.
    frontend::ResultsList& results() { return results_; }

    void finishProgress();

    // The keyword whose rows come next, as keyword index of count (1-based), for the keyword
    // column and the progress display; pagesPerKeyword feeds the estimate of the time left.
    void setKeyword(const text::Text& keyword, int index, int count, std::int32_t pagesPerKeyword);
    // How many requests went to the engine so far, for the progress display.
    void setRequestCounter(std::function<std::int64_t()> counter);
    // The identities' states, a short text for the progress display.
    void setIdentitySummary(std::function<std::string()> summary);
    // The row at index row belongs to keyword: its keyword column, when several keywords run
    // at once and rows of one are printed while another is under way.
    void setRowKeyword(int row, const text::Text& keyword);
    // Whether a notice reports a failure (always shown) or only informs (not with --quiet).
    enum class NoticeKind { kError, kInformation };
    // A line on standard error, kept clear of the progress display.
    void notice(const std::string& utf8Line, NoticeKind kind = NoticeKind::kError);
    // The run waits before its next request until then (a delay or a cool-down); the progress
    // display shows the time left. Cleared by clearWait().
    void showWait(std::chrono::steady_clock::time_point until);
    void clearWait();

    void setWindowCaption(const text::Text& caption) override;
    void resetPageCounter(const frontend::PageCounter& counter) override;
    void showPageCounter(const frontend::PageCounter& counter) override;
    void showMessage(const text::Text& message, frontend::MessageIcon icon) override;
    void note(const text::Text& text) override;
    // The window's words for how an export ended, then the file.
    void showExportOutcome(const frontend::ExportOutcome& outcome);

  private:
    class PrintedRows : public frontend::MemoryResultsList {
      public:
        explicit PrintedRows(TerminalView& view) : view_(view) {}
        // Rows complete out of order when several link requests run at once; each is printed
        // once the rows before it are, so that the output keeps Id order.
        void rowFilled(int row) override;

      private:
        TerminalView& view_;
        std::mutex orderMutex_;
        RowsInOrder order_;
    };

    void printRow(int index, const run::ResultRow& row);
    void clearProgressLocked();
    void writeToErrLocked(const std::string& utf8Line);
    void drawProgressLocked();

    std::ostream& out_;
    std::ostream& err_;
    CliOutputOptions options_;
    std::mutex mutex_;

    std::int32_t pageShown_ = 0;  // the page counter's number, for the progress display
    text::Text pageCounterShown_;
    PrintedRows results_{*this};
    bool progressShown_ = false;
    text::Text currentKeyword_;
    int keywordIndex_ = 1;
    int keywordCount_ = 1;
    std::int32_t pagesPerKeyword_ = 0;
    std::function<std::int64_t()> requestCounter_;
    std::function<std::string()> identitySummary_;
    // The keyword of each row set by setRowKeyword: an index into rowKeywordTexts_.
    std::vector<std::uint32_t> rowKeywords_;
    std::vector<text::Text> rowKeywordTexts_;
    std::unordered_map<text::Text, std::uint32_t> rowKeywordIndex_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> waitUntil_;
};

}  // namespace tavrinel::cli
