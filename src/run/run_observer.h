#pragma once

#include <cstddef>
#include <cstdint>

#include "run/result_row.h"
#include "run/run_end.h"
#include "text/text_types.h"

namespace tavrinel::run {

// Where a row stands in whatever list shows the rows: its index there and the Id it was given.
struct RowSlot {
    int row = -1;
    text::Text id;
};

// What a run reports while it goes, on the thread that runs it (and, for rows, on that thread
// only). Front ends listen; none of these steers the run. All texts in the system's text.
class RunObserver {
  public:
    virtual ~RunObserver() = default;

    // Before the first request: a new run's page counter starts from nothing.
    virtual void runStarted() {}
    // A result's row begins, with its title and redirect link; the list numbers it.
    virtual RowSlot rowAppended(const text::Text& title, const text::Text& link) = 0;
    // The row's cells (its Id as the list gave it) once its landing address is known.
    virtual void rowFilled(const RowSlot& slot, const ResultRow& row) = 0;
    // The keyword's first page was read; its result count (may be empty).
    virtual void firstPageRead(const text::Text& /*resultCount*/) {}
    // The page counter's number: the next page's, once it is in hand (0 on the engine's own last
    // page). A number not above the one shown before means the last page.
    virtual void pageCounter(std::int32_t /*number*/) {}
    // Result page pageNumber (1-based within the keyword) is done and recorded.
    virtual void pageDone(std::int32_t /*pageNumber*/, bool /*lastPage*/) {}
    // A page held more entries than a page is read for; the rest were skipped.
    virtual void entriesSkipped(const text::Text& /*pageUrl*/, std::size_t /*total*/,
                                std::size_t /*kept*/) {}
    // The run is over; nothing is reported after this.
    virtual void runEnded(const RunOutcome& outcome) = 0;
};

// Passes every event on to another observer; a subclass overrides what it adds on the way.
class ForwardingObserver : public RunObserver {
  public:
    explicit ForwardingObserver(RunObserver& next) : next_(next) {}

    void runStarted() override { next_.runStarted(); }
    RowSlot rowAppended(const text::Text& title, const text::Text& link) override {
        return next_.rowAppended(title, link);
    }
    void rowFilled(const RowSlot& slot, const ResultRow& row) override {
        next_.rowFilled(slot, row);
    }
    void firstPageRead(const text::Text& resultCount) override { next_.firstPageRead(resultCount); }
    void pageCounter(std::int32_t number) override { next_.pageCounter(number); }
    void pageDone(std::int32_t pageNumber, bool lastPage) override {
        next_.pageDone(pageNumber, lastPage);
    }
    void entriesSkipped(const text::Text& pageUrl, std::size_t total, std::size_t kept) override {
        next_.entriesSkipped(pageUrl, total, kept);
    }
    void runEnded(const RunOutcome& outcome) override { next_.runEnded(outcome); }

  private:
    RunObserver& next_;
};

}  // namespace tavrinel::run
