#include "collect/request_pacer.h"

#include <algorithm>
#include <thread>

namespace tavrinel::collect {

bool WaitForTurn(RequestPacer* pacer, const std::atomic<bool>* interrupt) {
    if (pacer == nullptr) {
        return true;
    }
    // Short slices keep an interrupt responsive without a condition variable shared with
    // signal handlers, which may only store to an atomic flag.
    constexpr std::chrono::milliseconds kSlice{20};
    for (auto left = pacer->delayBeforeNext(); left.count() > 0; left = pacer->delayBeforeNext()) {
        if (interrupt != nullptr && interrupt->load()) {
            return false;
        }
        std::this_thread::sleep_for(std::min(left, kSlice));
    }
    if (interrupt != nullptr && interrupt->load()) {
        return false;
    }
    pacer->requestStarted();
    return true;
}

}  // namespace tavrinel::collect
