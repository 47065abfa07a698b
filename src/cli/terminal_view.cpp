#include "cli/terminal_view.h"

#include <iomanip>
#include <string>
#include <string_view>

#include "cli/row_format.h"
#include "frontend/ui_texts.h"
#include "text/charset_converter.h"
#include "text/replace_text.h"

namespace tavrinel::cli {

TerminalView::TerminalView(std::ostream& out, std::ostream& err, CliOutputOptions options)
    : out_(out),
      err_(err),
      options_(options),
      pageCounterShown_(frontend::PageCounter().caption()) {}

bool TerminalTakesProgressLine(bool stderrIsTerminal, const char* term) {
    return stderrIsTerminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

TerminalView::~TerminalView() {
    std::lock_guard lock(mutex_);
    clearProgressLocked();
}

void TerminalView::setWindowCaption(const text::Text& caption) {
    std::lock_guard lock(mutex_);
    if (!options_.quiet) {
        writeToErrLocked(text::SystemToUtf8(caption));
    }
}

void TerminalView::resetPageCounter(const frontend::PageCounter& counter) {
    std::lock_guard lock(mutex_);
    // A new keyword's counter starts from nothing; its "0" is no news worth a line.
    pageShown_ = counter.shownNumber();
    pageCounterShown_ = counter.caption();
}

void TerminalView::showPageCounter(const frontend::PageCounter& counter) {
    std::lock_guard lock(mutex_);
    pageShown_ = counter.shownNumber();
    if (counter.caption() == pageCounterShown_) {
        return;
    }
    pageCounterShown_ = counter.caption();
    if (!options_.quiet) {
        writeToErrLocked(text::SystemToUtf8(pageCounterShown_));
    }
}

void TerminalView::showMessage(const text::Text& message, frontend::MessageIcon icon) {
    std::lock_guard lock(mutex_);
    // Quiet keeps every word on what went wrong, the early ends' messages among them, and
    // drops the closing message, which only says that the run is over.
    if (options_.quiet && icon != frontend::MessageIcon::kError &&
        message == frontend::ui::RunStoppedMessage()) {
        return;
    }
    writeToErrLocked(text::SystemToUtf8(text::ReplaceText(message, "\r\n", "\n")));
}

void TerminalView::note(const text::Text& text) {
    std::lock_guard lock(mutex_);
    if (!options_.quiet) {
        writeToErrLocked(text::SystemToUtf8(text));
    }
}

void TerminalView::showExportOutcome(const frontend::ExportOutcome& outcome) {
    std::lock_guard lock(mutex_);
    if (outcome.written) {
        // The window's line as it is, then the file: a run may write two exports.
        writeToErrLocked(text::SystemToUtf8(frontend::ui::ExportSucceededPrefix() +
                                            std::to_string(outcome.lineCount) +
                                            frontend::ui::ExportSucceededSuffix()) +
                         " → " + outcome.file);
        return;
    }
    // The window's word, then the file and the reason as the command line's errors say them.
    writeToErrLocked(text::SystemToUtf8(frontend::ui::ExportFailedMessage()));
    writeToErrLocked("tavrinel: cannot write " + outcome.file + ": " + outcome.reason +
                     "; an existing file there was left as it was");
}

void TerminalView::setKeyword(const text::Text& keyword, int index, int count,
                              std::int32_t pagesPerKeyword) {
    std::lock_guard lock(mutex_);
    currentKeyword_ = keyword;
    keywordIndex_ = index;
    keywordCount_ = count;
    pagesPerKeyword_ = pagesPerKeyword;
}

void TerminalView::setRequestCounter(std::function<std::int64_t()> counter) {
    std::lock_guard lock(mutex_);
    requestCounter_ = std::move(counter);
}

void TerminalView::setIdentitySummary(std::function<std::string()> summary) {
    std::lock_guard lock(mutex_);
    identitySummary_ = std::move(summary);
}

void TerminalView::notice(const std::string& utf8Line, NoticeKind kind) {
    std::lock_guard lock(mutex_);
    if (!options_.quiet || kind == NoticeKind::kError) {
        writeToErrLocked(utf8Line);
    }
}

void TerminalView::showWait(std::chrono::steady_clock::time_point until) {
    std::lock_guard lock(mutex_);
    const bool news = !waitUntil_;
    waitUntil_ = until;
    if (news) {
        drawProgressLocked();
    }
}

void TerminalView::clearWait() {
    std::lock_guard lock(mutex_);
    waitUntil_.reset();
}

void TerminalView::finishProgress() {
    std::lock_guard lock(mutex_);
    clearProgressLocked();
}

void TerminalView::PrintedRows::rowFilled(int row) {
    std::lock_guard lock(orderMutex_);
    for (const int due : order_.complete(row)) {
        view_.printRow(due, this->row(due));
    }
}

void TerminalView::setRowKeyword(int row, const text::Text& keyword) {
    std::lock_guard lock(mutex_);
    const auto [known, added] =
        rowKeywordIndex_.try_emplace(keyword, static_cast<std::uint32_t>(rowKeywordTexts_.size()));
    if (added) {
        rowKeywordTexts_.push_back(keyword);
    }
    const auto index = static_cast<std::size_t>(row);
    if (rowKeywords_.size() <= index) {
        rowKeywords_.resize(index + 1, 0);
    }
    rowKeywords_[index] = known->second;
}

void TerminalView::printRow(int index, const run::ResultRow& row) {
    std::lock_guard lock(mutex_);
    clearProgressLocked();
    if (options_.keywordColumn) {
        const auto at = static_cast<std::size_t>(index);
        const text::Text& keyword =
            at < rowKeywords_.size() ? rowKeywordTexts_[rowKeywords_[at]] : currentKeyword_;
        out_ << (options_.jsonLines ? FormatRowAsJson(row, keyword) : FormatRowAsTsv(row, keyword));
    } else {
        out_ << (options_.jsonLines ? FormatRowAsJson(row) : FormatRowAsTsv(row));
    }
    out_ << '\n' << std::flush;
    drawProgressLocked();
}

void TerminalView::clearProgressLocked() {
    if (progressShown_) {
        err_ << "\r\033[K" << std::flush;
        progressShown_ = false;
    }
}

void TerminalView::writeToErrLocked(const std::string& utf8Line) {
    clearProgressLocked();
    err_ << TerminalSafeText(utf8Line) << '\n' << std::flush;
    drawProgressLocked();
}

void TerminalView::drawProgressLocked() {
    if (!options_.progressOnTerminal || options_.quiet) {
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started_)
                             .count();
    err_ << "\r\033[K";
    if (keywordCount_ > 1) {
        err_ << "关键字 " << keywordIndex_ << "/" << keywordCount_ << " · ";
    }
    const std::int32_t page = pageShown_ + 1;
    err_ << "第 " << page << " 页 · " << results_.rowCount() << " 行 · ";
    if (requestCounter_) {
        err_ << requestCounter_() << " 次请求 · ";
    }
    err_ << seconds << " 秒";
    if (identitySummary_) {
        err_ << " · " << identitySummary_();
    }
    if (waitUntil_) {
        const auto left = std::chrono::duration_cast<std::chrono::duration<double>>(
                              *waitUntil_ - std::chrono::steady_clock::now())
                              .count();
        if (left > 0) {
            err_ << " · 等待 " << std::fixed << std::setprecision(1) << left << std::defaultfloat
                 << " 秒";
        }
    }
    // Pages done over all keywords against pages asked for: a rough linear estimate.
    const double pagesAsked = static_cast<double>(pagesPerKeyword_) * keywordCount_;
    const double pagesDone = static_cast<double>(pagesPerKeyword_) * (keywordIndex_ - 1) + page - 1;
    if (pagesAsked > 0 && pagesDone > 0 && seconds > 0) {
        const auto left = static_cast<std::int64_t>(seconds * (pagesAsked - pagesDone) / pagesDone);
        err_ << " · 约剩 " << (left > 0 ? left : 0) << " 秒";
    }
    err_ << std::flush;
    progressShown_ = true;
}

}  // namespace tavrinel::cli
