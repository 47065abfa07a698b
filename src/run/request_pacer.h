#pragma once

#include <atomic>
#include <chrono>

#include "run/clock.h"

namespace tavrinel::run {

// Spaces the requests a run makes to the search engine (result pages and redirect links; not
// landing addresses taken from a page). Whoever starts a request asks how long to wait, waits,
// then records the start, so that one pacer can space requests that run concurrently.
class RequestPacer {
  public:
    virtual ~RequestPacer() = default;

    // How long from now until the next request may start; zero when it may start at once.
    virtual std::chrono::milliseconds delayBeforeNext() = 0;

    // Records that a request starts now.
    virtual void requestStarted() = 0;
};

// Waits until pacer lets the next request start and records its start. Returns false, without
// recording a start, when interrupt became true during the wait (it is looked at often enough
// for a Ctrl-C to end the wait at once). A null pacer lets every request start at once.
bool WaitForTurn(RequestPacer* pacer, const std::atomic<bool>* interrupt = nullptr,
                 Clock& clock = SteadyClock());

}  // namespace tavrinel::run
