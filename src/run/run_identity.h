#pragma once

#include "net/identity.h"
#include "net/transfer_outcome.h"
#include "run/request_pacer.h"

namespace tavrinel::run {

// The identity a keyword's requests go through, and what the run does when the engine or the
// route refuses it: another identity takes over, or the keyword gives up.
class RunIdentity {
  public:
    virtual ~RunIdentity() = default;

    enum class Next {
        kAskAgain,  // the page is asked again, through the identity now in force
        kGiveUp,    // the keyword is blocked (a refusal) or the failure is the page's own
        kStop,      // no identity is left to ask with: the run ends, the keyword resumable
        kReadAsIs,  // nothing is asked again: the page is read for what it is
    };

    // The identity in force; null goes the process's own way.
    virtual const net::Identity* identity() const = 0;
    // Spaces the request starts of the identity in force.
    virtual RequestPacer* pacer() = 0;
    // The page came back as the verification page.
    virtual Next refused() = 0;
    // The page's transfer failed (see net::MayBeRouteFailure).
    virtual Next transferFailed(const net::TransferOutcome& outcome) = 0;
    // The page was answered.
    virtual void answered() = 0;
};

}  // namespace tavrinel::run
