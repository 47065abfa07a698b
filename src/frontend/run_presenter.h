#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/message_icon.h"
#include "frontend/page_counter.h"
#include "frontend/results_list.h"
#include "frontend/run_activity.h"
#include "run/row_sink.h"
#include "run/run_observer.h"
#include "text/text_types.h"

namespace tavrinel::frontend {

// One message of a run's end, in the system's text.
struct EndMessage {
    text::Text text{};
    MessageIcon icon = MessageIcon::kInformation;
};

// What the window contract shows of a run, drawn by the window and by the terminal each in its
// own way. Calls come from the run's thread; an implementation with a user-interface thread
// carries each out there and waits. All texts in the system's text.
class RunDisplay {
  public:
    virtual ~RunDisplay() = default;

    // "开始" once the run is over or at its last page; a display without a button ignores it.
    virtual void setStartButtonCaption(const text::Text& /*caption*/) {}
    virtual void setWindowCaption(const text::Text& caption) = 0;
    // A new run's counter, back at "当前页：0".
    virtual void resetPageCounter(const PageCounter& counter) = 0;
    virtual void showPageCounter(const PageCounter& counter) = 0;
    // Said in passing (entries skipped) without waiting for an answer; may go unshown.
    virtual void note(const text::Text& /*text*/) {}
    // A message box; returns once the user has closed it.
    virtual void showMessage(const text::Text& message, MessageIcon icon) = 0;
    // What a run ends with, once the button reads "开始", in order (the end's own message, then
    // "采集已停止"); returns once the user has seen it. By default each is a message of its own,
    // as a terminal writes them; a window says one end in one box.
    virtual void showEnd(const std::vector<EndMessage>& messages);
};

// The window contract on top of a run's events, for the window and the command line alike:
// rows numbered and filled in the results list, the caption with the first page's result
// count, the page counter and its last-page rule, and at the end the button back to "开始",
// then the early end's message and "采集已停止".
class RunPresenter final : public run::RunObserver {
  public:
    // activity, when held, is given back as the page loop ends, before the button reads "开始".
    RunPresenter(RunDisplay& display, ResultsList& rows,
                 RunActivity::Token activity = RunActivity::Token());

    void runStarted() override;
    run::RowSlot rowAppended(const text::Text& title, const text::Text& link) override;
    void rowFilled(const run::RowSlot& slot, const run::ResultRow& row) override;
    void firstPageRead(const text::Text& resultCount) override;
    void pageCounter(std::int32_t number) override;
    void entriesSkipped(const text::Text& pageUrl, std::size_t total, std::size_t kept) override;
    void runEnded(const run::RunOutcome& outcome) override;

  private:
    RunDisplay& display_;
    ResultsList& rows_;
    RunActivity::Token activity_;
    PageCounter counter_;
};

// Appends a row numbered after the rows before it (Id = their count + 1), as every list of
// results numbers its rows.
run::RowSlot AppendNumberedRow(ResultsList& rows);

// A results list as the place link resolvers put their rows, with no run around them.
class ListRows final : public run::RowSink {
  public:
    explicit ListRows(ResultsList& rows) : rows_(rows) {}
    int beginRow(const text::Text& /*title*/, const text::Text& /*link*/) override {
        return AppendNumberedRow(rows_).row;
    }
    void fillRow(int row, const run::ResultRow& cells) override { FillRow(rows_, row, cells); }

  private:
    ResultsList& rows_;
};

// The message an outcome ends with before "采集已停止", if any: the early end's (with its
// cause where the profile names it), or the foreign next page's.
std::optional<EndMessage> EndMessageOf(const run::RunOutcome& outcome);

// The messages of one end as one box: their texts a line after another (CR LF between them),
// with the error icon if any of them has it.
EndMessage JoinedEndMessage(const std::vector<EndMessage>& messages);

}  // namespace tavrinel::frontend
