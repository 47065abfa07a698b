#include "run/request_pacer.h"

namespace tavrinel::run {

bool WaitForTurn(RequestPacer* pacer, const std::atomic<bool>* interrupt, Clock& clock) {
    if (pacer == nullptr) {
        return true;
    }
    for (auto left = pacer->delayBeforeNext(); left.count() > 0; left = pacer->delayBeforeNext()) {
        if (!clock.waitFor(left, interrupt)) {
            return false;
        }
    }
    if (interrupt != nullptr && interrupt->load()) {
        return false;
    }
    pacer->requestStarted();
    return true;
}

}  // namespace tavrinel::run
