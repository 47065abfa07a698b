#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "run/identity_pool.h"
#include "run/run_identity.h"

namespace tavrinel::run {

// A keyword's hold on an identity of the pool, handed on to another when the engine refuses it
// or its route fails. Gives back what it holds when it ends.
class PooledIdentity final : public RunIdentity {
  public:
    // index: an identity already taken from the pool for this keyword.
    PooledIdentity(IdentityPool& pool, std::size_t index, const std::atomic<bool>* interrupt);
    ~PooledIdentity() override;
    PooledIdentity(const PooledIdentity&) = delete;
    PooledIdentity& operator=(const PooledIdentity&) = delete;

    const net::Identity* identity() const override;
    // Always the same pacer, that of the identity held at each request.
    RequestPacer* pacer() override { return &heldPacer_; }
    Next refused() override;
    // A verification page gives the keyword up at once rather than asking with another
    // identity of this pool: in a queue several workers share, a worker with other addresses
    // takes it.
    void giveUpOnRefusal() { giveUpOnRefusal_ = true; }
    Next transferFailed(const net::TransferOutcome& outcome) override;
    void answered() override;

  private:
    class HeldPacer final : public RequestPacer {
      public:
        explicit HeldPacer(PooledIdentity& owner) : owner_(owner) {}
        std::chrono::milliseconds delayBeforeNext() override;
        void requestStarted() override;

      private:
        PooledIdentity& owner_;
    };

    // Gives back the identity held and takes another.
    Next handOn();

    IdentityPool& pool_;
    std::optional<std::size_t> held_;
    const std::atomic<bool>* interrupt_;
    HeldPacer heldPacer_{*this};
    int refusedInRow_ = 0;
    bool giveUpOnRefusal_ = false;
    // The identity a failure of the page under way was first charged to, when it could have
    // been the page's own (a refusing proxy is always charged).
    std::optional<std::size_t> failedFirstOn_;
};

}  // namespace tavrinel::run
