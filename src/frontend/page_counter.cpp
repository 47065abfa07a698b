/*
 * Keeps the page counter's caption and shown number in step. report asks run::DecidePageFeedback
 * for a verdict against the last shown number, then either shows the new number or appends the
 * last-page suffix to the current caption.
 */
#include "frontend/page_counter.h"

#include <string>

#include "frontend/ui_texts.h"

namespace tavrinel::frontend {
namespace {

text::Text CaptionShowing(std::int32_t number) {
    return ui::PageCounterPrefix() + std::to_string(number);
}

}  // namespace

PageCounter::PageCounter() : caption_(CaptionShowing(0)) {}

void PageCounter::reset() {
    shown_ = 0;
    caption_ = CaptionShowing(0);
}

run::PageFeedback PageCounter::report(std::int32_t pageNumber) {
    const run::PageFeedback verdict = run::DecidePageFeedback(shown_, pageNumber);
    if (verdict == run::PageFeedback::kShowNumber) {
        shown_ = pageNumber;
        caption_ = CaptionShowing(pageNumber);
    } else {
        // shown_ is left unchanged, so the caption keeps the earlier number and gains the suffix.
        caption_ += ui::LastPageSuffix();
    }
    return verdict;
}

}  // namespace tavrinel::frontend
