#pragma once

#include <thread>

#include "collect/pacer_turns.h"
#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// A result page fetched on a thread of its own, so that the run can resolve the current page's
// links meanwhile. The fetch waits for its turn with the pacer like any request to the engine.
class PageAhead {
  public:
    // Starts fetching url at once.
    PageAhead(text::Text url, PacerTurns& turns);
    // Waits for the fetch if take() was never called.
    ~PageAhead();
    PageAhead(const PageAhead&) = delete;
    PageAhead& operator=(const PageAhead&) = delete;

    // Waits for the fetch and hands over the raw response body and its outcome.
    net::FetchResult take();

  private:
    net::FetchResult fetched_;
    std::thread fetcher_;
};

}  // namespace tavrinel::collect
