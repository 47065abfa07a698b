#include "collect/page_ahead.h"

#include <utility>

#include "net/page_fetcher.h"

namespace tavrinel::collect {

// fetched_ is declared before fetcher_, so it is already constructed when the thread starts and
// writes it.
PageAhead::PageAhead(text::Text url, PacerTurns& turns)
    : fetcher_([this, url = std::move(url), &turns] {
          turns.waitAndStart();
          fetched_ = net::PageFetcher::fetchWithOutcome(url);
      }) {}

PageAhead::~PageAhead() {
    if (fetcher_.joinable()) {
        fetcher_.join();
    }
}

// Joins the thread before reading fetched_; the result can be moved out only once.
net::FetchResult PageAhead::take() {
    if (fetcher_.joinable()) {
        fetcher_.join();
    }
    return std::move(fetched_);
}

}  // namespace tavrinel::collect
