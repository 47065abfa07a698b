#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "run/clock.h"
#include "run/delay_range.h"
#include "run/request_pacer.h"
#include "run/run_identity.h"
#include "store/results_store.h"

namespace tavrinel::store {

// The turns of an identity several workers use, booked through the shared database: each turn a
// random gap of the delay after the last one any worker booked. A booking holds until its
// request starts, so that asking again while waiting does not book a second turn. The queue is
// used under databaseMutex, the lock of the process's one connection.
class SharedTurns {
  public:
    using Booking = std::chrono::steady_clock::time_point;

    SharedTurns(SharedQueue& queue, std::mutex& databaseMutex, run::DelayRange gap)
        : queue_(queue), databaseMutex_(databaseMutex), gap_(gap) {}

    // Whether an identity of that name goes out through a proxy others may share: a direct way
    // out or a source address is this machine's own.
    static bool Shared(const std::string& name);

    // How long from now until the booked turn; books one when none is held.
    std::chrono::milliseconds wait(const std::string& identity, std::optional<Booking>& booking);

    // Sets the identity aside for the other workers too.
    void coolDown(const std::string& identity, run::Clock::Duration length);

  private:
    SharedQueue& queue_;
    std::mutex& databaseMutex_;
    run::DelayRange gap_;
    std::mt19937 random_{std::random_device{}()};
};

// An identity's pacer with the turns its proxy has on the shared database: a request waits for
// both. Identities of this machine's own (direct, a source address) wait for their pacer alone.
class SharedTurnPacer final : public run::RequestPacer {
  public:
    SharedTurnPacer(run::RequestPacer& inner, SharedTurns& shared, const run::RunIdentity& identity)
        : inner_(inner), shared_(shared), identity_(identity) {}

    std::chrono::milliseconds delayBeforeNext() override;
    void requestStarted() override;

  private:
    run::RequestPacer& inner_;
    SharedTurns& shared_;
    const run::RunIdentity& identity_;
    std::optional<SharedTurns::Booking> booking_;
};

// How often a worker of a shared queue renews its claims; a claim not renewed ends after 15 s.
constexpr std::chrono::seconds kLeaseRenewal{5};

// Renews the claims of a worker of a shared queue on a thread of its own, every kLeaseRenewal,
// for as long as it lives.
class LeaseRenewal {
  public:
    LeaseRenewal(SharedQueue& queue, std::mutex& databaseMutex);
    ~LeaseRenewal();
    LeaseRenewal(const LeaseRenewal&) = delete;
    LeaseRenewal& operator=(const LeaseRenewal&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// This machine's name, as the workers of a shared queue are told apart.
std::string HostName();

}  // namespace tavrinel::store
