#pragma once

#include <chrono>
#include <mutex>

#include "run/request_pacer.h"

namespace tavrinel::run {

// One pacer shared by the threads of a run. Asking for a turn and recording the start are one
// step under a lock, so two threads never both take the same free turn.
class PacerTurns {
  public:
    explicit PacerTurns(RequestPacer* pacer, Clock& clock = SteadyClock())
        : pacer_(pacer), clock_(clock) {}

    // Zero, with the start recorded, when a request may start now; otherwise how long until it
    // may, with nothing recorded. A null pacer always gives zero.
    std::chrono::milliseconds tryStart();

    // Waits until a request may start and records its start.
    void waitAndStart();

  private:
    RequestPacer* pacer_;
    Clock& clock_;
    std::mutex mutex_;
};

}  // namespace tavrinel::run
