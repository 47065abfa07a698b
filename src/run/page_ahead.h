#pragma once

#include <functional>
#include <thread>

#include "net/transfer_outcome.h"
#include "run/pacer_turns.h"

namespace tavrinel::run {

// A result page fetched on a thread of its own, so that the run can resolve the current page's
// links meanwhile. The fetch waits for its turn with the pacer like any request to the engine.
class PageAhead {
  public:
    // Starts fetch at once, once the pacer gives it its turn.
    PageAhead(std::function<net::FetchResult()> fetch, PacerTurns& turns);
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

}  // namespace tavrinel::run
