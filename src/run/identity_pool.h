#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/identity.h"
#include "run/clock.h"
#include "run/delay_range.h"
#include "run/random_delay_pacer.h"
#include "run/request_pacer.h"

namespace tavrinel::run {

// How identities are paced and set aside.
struct IdentityPolicy {
    DelayRange delay{};                // spaces the request starts of each identity
    double cooldownSeconds = 300;      // after a verification page; doubles on each further one
    double maxCooldownSeconds = 3600;  // of that identity, up to this
    double deadSeconds = 60;           // after a route failure; doubles likewise
    double maxDeadSeconds = 1800;
    int retries = 3;  // a keyword's verification pages in a row that are asked again
    // The longest wait for an identity to come back when every one is set aside; nullopt
    // waits as long as it takes.
    std::optional<double> maxWaitSeconds{};
};

enum class IdentityState { kReady, kCooling, kDead };

// "ready", "cooling", "dead".
std::string_view IdentityStateName(IdentityState state);

// One identity as the progress display and the database show it.
struct IdentityReport {
    std::string name;
    IdentityState state = IdentityState::kReady;
    bool working = false;    // a keyword holds it
    Clock::Duration left{};  // cooling or dead: until it is back
    std::int64_t requests = 0;
    std::int64_t verifications = 0;
    std::int64_t failures = 0;
};

// Why no identity was handed out.
enum class NoIdentity {
    kStopped,        // the interrupt
    kWaitedTooLong,  // every identity set aside for longer than the longest wait
    kAllDead,        // every identity's route failed
};

// The identities of a harvest. A keyword takes a free one, works through it and gives it back;
// an identity the engine refuses cools down, and one whose route fails is dead for a while,
// each on its own back-off, while the others go on. Safe on several threads.
class IdentityPool {
  public:
    IdentityPool(std::vector<std::shared_ptr<net::Identity>> identities, IdentityPolicy policy,
                 Clock& clock = SteadyClock(), std::uint32_t seed = std::random_device{}());

    std::size_t size() const { return slots_.size(); }
    const IdentityPolicy& policy() const { return policy_; }
    const net::Identity& identity(std::size_t index) const { return *slots_[index]->identity; }
    // Spaces the request starts of one identity and counts them.
    RequestPacer& pacer(std::size_t index) { return slots_[index]->pacer; }

    // A free identity (held by no keyword, not set aside), now held; waits while every one is
    // held or set aside. Free identities are handed out in turn, so that work spreads.
    std::variant<std::size_t, NoIdentity> take(const std::atomic<bool>* interrupt);
    void giveBack(std::size_t index);

    // The engine answered the identity's request with its verification page: it cools down.
    void refused(std::size_t index);
    // A page went through the identity: its next cool-down is the first again.
    void answered(std::size_t index);
    // Its route failed: it is dead for its own back-off.
    void routeFailed(std::size_t index);
    // A failure it was charged with was the page's: it is ready again, its back-off as before.
    void routeCleared(std::size_t index);

    std::vector<IdentityReport> report();
    // Why the pool last handed out nothing, if it did: ends the harvest.
    std::optional<NoIdentity> exhausted() const;
    // The names of the identities, joined by ", ".
    std::string names() const;

    // Told when every identity is set aside and a take waits for the first to come back, with
    // how long that is.
    void setWaitNotice(std::function<void(Clock::Duration)> notice);
    // Told when an identity is set aside: its name, its new state and for how long.
    void setAsideNotice(
        std::function<void(const std::string&, IdentityState, Clock::Duration)> notice);

  private:
    class CountingPacer final : public RequestPacer {
      public:
        CountingPacer(DelayRange range, std::uint32_t seed, Clock& clock)
            : inner_(range, seed, clock) {}
        std::chrono::milliseconds delayBeforeNext() override { return inner_.delayBeforeNext(); }
        void requestStarted() override {
            ++started_;
            inner_.requestStarted();
        }
        std::int64_t started() const { return started_.load(); }

      private:
        RandomDelayPacer inner_;
        std::atomic<std::int64_t> started_{0};
    };

    struct Slot {
        Slot(std::shared_ptr<net::Identity> made, DelayRange delay, std::uint32_t seed,
             Clock& clock)
            : identity(std::move(made)), pacer(delay, seed, clock) {}
        std::shared_ptr<net::Identity> identity;
        CountingPacer pacer;
        IdentityState state = IdentityState::kReady;
        bool working = false;
        Clock::TimePoint until{};
        double nextCooldown = 0;
        double nextDead = 0;
        double deadBefore = 0;  // nextDead before the last route failure, for routeCleared
        std::int64_t verifications = 0;
        std::int64_t failures = 0;
    };

    // Back in the ready state when their time is up; under the lock.
    void wakeUp(Clock::TimePoint now);

    IdentityPolicy policy_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t nextPick_ = 0;
    std::optional<NoIdentity> exhausted_;
    std::function<void(Clock::Duration)> waitNotice_;
    std::function<void(const std::string&, IdentityState, Clock::Duration)> asideNotice_;
    // Tells asideNotice_ of slot, outside the lock.
    void tellSetAside(const Slot& slot, std::unique_lock<std::mutex>& lock);
};

}  // namespace tavrinel::run
