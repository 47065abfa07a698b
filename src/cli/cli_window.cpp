/*
 * Stands in for the collect window on the command line. It keeps the keyword, page count, captions
 * and result rows in memory, prints each row to the output stream as TSV or JSON Lines once its
 * domain cell is set, and sends captions and messages to the error stream. Every method after the
 * constructor takes mutex_, except the private writeToErr and drawProgress, which run under a
 * caller's lock. A progress line on the error stream is erased before any other line is written
 * and is then redrawn, so it stays below the printed output.
 */
#include "cli/cli_window.h"

#include <string>

#include "cli/row_format.h"
#include "collect/page_feedback.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "text/charset_converter.h"
#include "text/replace_text.h"

namespace tavrinel::cli {
// The page counter starts as the prefix followed by 0, so a later setPageCounterCaption with that
// same text prints nothing.
CliWindow::CliWindow(std::ostream& out, std::ostream& err, CliOutputOptions options,
                     const std::atomic<bool>* stopRequested)
    : out_(out),
      err_(err),
      options_(options),
      stopRequested_(stopRequested),
      startButton_(collect::ui::StartCaption()),
      pageCounter_(collect::ui::PageCounterPrefix() + "0") {}

void CliWindow::setInputs(text::Text keyword, text::Text pageCount) {
    std::lock_guard lock(mutex_);
    keyword_ = std::move(keyword);
    pageCount_ = std::move(pageCount);
}

void CliWindow::setNextExportFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    nextExportFile_ = std::move(path);
}

text::Text CliWindow::keywordText() {
    std::lock_guard lock(mutex_);
    return keyword_;
}

text::Text CliWindow::pageCountText() {
    std::lock_guard lock(mutex_);
    return pageCount_;
}

text::Text CliWindow::startButtonCaption() {
    std::lock_guard lock(mutex_);
    // Once the stop flag is set, every read returns the start caption, replacing whatever caption
    // was set before or after the stop.
    if (stopRequested_ != nullptr && stopRequested_->load()) {
        startButton_ = collect::ui::StartCaption();
    }
    return startButton_;
}

void CliWindow::setStartButtonCaption(const text::Text& caption) {
    std::lock_guard lock(mutex_);
    startButton_ = caption;
}

void CliWindow::setWindowCaption(const text::Text& caption) {
    std::lock_guard lock(mutex_);
    // The window caption has no place of its own here: it becomes a line on the error stream,
    // converted from the system charset to UTF-8.
    writeToErr(text::SystemToUtf8(caption));
}

text::Text CliWindow::pageCounterCaption() {
    std::lock_guard lock(mutex_);
    return pageCounter_;
}

void CliWindow::setPageCounterCaption(const text::Text& caption) {
    std::lock_guard lock(mutex_);
    // A repeated caption changes nothing and prints nothing.
    if (caption == pageCounter_) {
        return;
    }
    pageCounter_ = caption;
    // lastPageShown_ is parsed from the text after the prefix: the prefix followed by 7 gives 7. A
    // caption no longer than the prefix parses an empty text.
    const std::size_t prefix = collect::ui::PageCounterPrefix().size();
    lastPageShown_ = collect::TextToInt(caption.size() > prefix ? caption.substr(prefix) : "");
    // Quiet mode still updates the counter but prints no caption line.
    if (!options_.quiet) {
        writeToErr(text::SystemToUtf8(caption));
    }
}

void CliWindow::raisePageFeedback(std::int32_t pageNumber) {
    // The command line has no separate UI thread: the handler runs here, under the same lock
    // that every other operation takes, so it is just as atomic.
    std::lock_guard lock(mutex_);
    collect::onPageFeedback(*this, pageNumber);
}

int CliWindow::rowCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

int CliWindow::appendRow(const text::Text& id) {
    std::lock_guard lock(mutex_);
    // A new row holds only its id, and the other three cells stay empty until setCell fills them.
    // The returned index is the row's position, for use with setCell and cell.
    rows_.push_back(collect::ResultRow{id, {}, {}, {}});
    return static_cast<int>(rows_.size()) - 1;
}

void CliWindow::setCell(int row, int column, const text::Text& value) {
    std::lock_guard lock(mutex_);
    // Rows out of range and columns that CellOf does not map are ignored without output.
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    collect::ResultRow& target = rows_[static_cast<std::size_t>(row)];
    text::Text* cell = collect::CellOf(target, column);
    if (cell == nullptr) {
        return;
    }
    *cell = value;
    // The domain is the last cell a run fills: the row is complete.
    if (column == collect::kDomainColumn) {
        // The progress line is erased before the row goes to the output stream, then redrawn under
        // it, so the two never mix on one terminal line.
        if (progressShown_) {
            err_ << "\r\033[K" << std::flush;
            progressShown_ = false;
        }
        out_ << (options_.jsonLines ? FormatRowAsJson(target) : FormatRowAsTsv(target)) << '\n'
             << std::flush;
        drawProgress();
    }
}

// An unknown row or column reads as an empty text.
text::Text CliWindow::cell(int row, int column) {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return {};
    }
    const text::Text* value = collect::CellOf(rows_[static_cast<std::size_t>(row)], column);
    return value != nullptr ? *value : text::Text();
}

void CliWindow::showMessage(const text::Text& message, collect::MessageIcon /*icon*/) {
    std::lock_guard lock(mutex_);
    // CRLF line ends become LF before conversion, so a message prints without carriage returns.
    writeToErr(text::SystemToUtf8(text::ReplaceText(message, "\r\n", "\n")));
}

std::optional<std::string> CliWindow::chooseExportFile() {
    std::lock_guard lock(mutex_);
    // No dialog is shown. The file is whatever setNextExportFile last set, and it stays set for
    // later calls.
    return nextExportFile_;
}

// Clears the progress line without redrawing it, so whatever follows the run starts on a clean
// line.
void CliWindow::finishProgress() {
    std::lock_guard lock(mutex_);
    if (progressShown_) {
        err_ << "\r\033[K" << std::flush;
        progressShown_ = false;
    }
}

// Callers hold mutex_. The text passes through TerminalSafeText before it reaches the stream.
void CliWindow::writeToErr(const std::string& utf8Line) {
    if (progressShown_) {
        err_ << "\r\033[K";
        progressShown_ = false;
    }
    err_ << TerminalSafeText(utf8Line) << '\n' << std::flush;
    drawProgress();
}

void CliWindow::drawProgress() {
    // With progress off or quiet set, nothing is drawn, so progressShown_ stays false and every
    // erase step is skipped.
    if (!options_.progressOnTerminal || options_.quiet) {
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started_)
                             .count();
    // Reads as page, rows and seconds since started_. The page is lastPageShown_ plus one, and the
    // rows count every appended row, finished or not. There is no newline, so the next erase can
    // overwrite it.
    err_ << "\r\033[K第 " << lastPageShown_ + 1 << " 页 · " << rows_.size() << " 行 · " << seconds
         << " 秒" << std::flush;
    progressShown_ = true;
}

}  // namespace tavrinel::cli
