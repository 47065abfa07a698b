#include "frontend/run_presenter.h"

#include <string>
#include <utility>

#include "frontend/end_words.h"
#include "frontend/run_notes.h"
#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::frontend {

RunPresenter::RunPresenter(RunDisplay& display, ResultsList& rows, RunActivity::Token activity)
    : display_(display), rows_(rows), activity_(std::move(activity)) {}

void RunPresenter::runStarted() {
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    counter_.reset();
    display_.resetPageCounter(counter_);
}

run::RowSlot AppendNumberedRow(ResultsList& rows) {
    run::RowSlot slot;
    slot.id = std::to_string(rows.rowCount() + 1);
    slot.row = rows.appendRow(slot.id);
    return slot;
}

run::RowSlot RunPresenter::rowAppended(const text::Text& /*title*/, const text::Text& /*link*/) {
    // The other cells come with the row's answer.
    return AppendNumberedRow(rows_);
}

void RunPresenter::rowFilled(const run::RowSlot& slot, const run::ResultRow& row) {
    FillRow(rows_, slot.row, row);
}

void RunPresenter::firstPageRead(const text::Text& resultCount) {
    display_.setWindowCaption(ui::WindowTitle() + "  " + ui::OnOneLine(resultCount));
}

void RunPresenter::pageCounter(std::int32_t number) {
    if (counter_.report(number) == run::PageFeedback::kLastPage) {
        display_.setStartButtonCaption(ui::StartCaption());
    }
    display_.showPageCounter(counter_);
}

void RunPresenter::entriesSkipped(const text::Text& pageUrl, std::size_t total, std::size_t kept) {
    display_.note(ui::EntriesSkippedNote(pageUrl, total, kept));
}

void RunPresenter::runEnded(const run::RunOutcome& outcome) {
    std::vector<EndMessage> messages;
    if (std::optional<EndMessage> message = EndMessageOf(outcome)) {
        messages.push_back(std::move(*message));
    }
    messages.push_back({ui::RunStoppedMessage(), MessageIcon::kInformation});
    activity_.release();
    display_.setStartButtonCaption(ui::StartCaption());
    display_.showEnd(messages);
}

void RunDisplay::showEnd(const std::vector<EndMessage>& messages) {
    for (const EndMessage& message : messages) {
        showMessage(message.text, message.icon);
    }
}

EndMessage JoinedEndMessage(const std::vector<EndMessage>& messages) {
    EndMessage joined;
    for (const EndMessage& message : messages) {
        if (&message != &messages.front()) {
            joined.text += "\r\n";
        }
        joined.text += message.text;
        if (message.icon == MessageIcon::kError) {
            joined.icon = MessageIcon::kError;
        }
    }
    return joined;
}

std::optional<EndMessage> EndMessageOf(const run::RunOutcome& outcome) {
    switch (outcome.end) {
        case run::RunEnd::kNoPagerLink:
            return EndMessage{outcome.causeShown ? EarlyEndMessage(outcome.cause.cause)
                                                 : ui::NoPagerLinkMessage()};
        case run::RunEnd::kBlocked:
            if (outcome.causeShown) {
                return EndMessage{EarlyEndMessage(outcome.cause.cause)};
            }
            return std::nullopt;
        case run::RunEnd::kForeignNextPage:
            return EndMessage{ui::ForeignNextPageMessage(outcome.foreignNextPage),
                              MessageIcon::kError};
        case run::RunEnd::kRecordFailed:
            // A front end that knows why the record failed says it in the end's own box.
            if (!outcome.cause.detail.empty()) {
                return EndMessage{text::Utf8ToSystem(outcome.cause.detail), MessageIcon::kError};
            }
            break;
        case run::RunEnd::kNoPlaceholder:
        case run::RunEnd::kPageCountReached:
        case run::RunEnd::kStopped:
            break;
    }
    return std::nullopt;
}

}  // namespace tavrinel::frontend
