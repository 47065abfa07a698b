#include "store/shared_turns.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "store/store_error.h"

namespace tavrinel::store {

bool SharedTurns::Shared(const std::string& name) {
    return !name.empty() && name != "direct" && !name.starts_with("source:");
}

std::chrono::milliseconds SharedTurns::wait(const std::string& identity,
                                            std::optional<Booking>& booking) {
    const auto now = std::chrono::steady_clock::now();
    if (!booking) {
        std::chrono::milliseconds until{0};
        {
            // The workers of this process share the generator as they share the connection.
            const std::lock_guard lock(databaseMutex_);
            const auto gapMs = static_cast<std::int64_t>(
                std::uniform_real_distribution<double>(gap_.minSeconds, gap_.maxSeconds)(random_) *
                1000.0);
            try {
                until = queue_.bookTurn(identity, std::chrono::milliseconds(gapMs));
            } catch (const StoreError&) {
                // The identity's own pacing still holds; the database's loss shows at the next
                // page it keeps.
            }
        }
        booking = now + until;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::max(*booking - now, std::chrono::steady_clock::duration::zero()));
}

void SharedTurns::coolDown(const std::string& identity, run::Clock::Duration length) {
    const std::lock_guard lock(databaseMutex_);
    try {
        queue_.coolDown(identity, std::chrono::ceil<std::chrono::milliseconds>(length));
    } catch (const StoreError&) {
        // Only a hint to the other workers: this one has set it aside anyway.
    }
}

std::chrono::milliseconds SharedTurnPacer::delayBeforeNext() {
    std::chrono::milliseconds delay = inner_.delayBeforeNext();
    const net::Identity* identity = identity_.identity();
    if (identity != nullptr && SharedTurns::Shared(identity->name())) {
        delay = std::max(delay, shared_.wait(identity->name(), booking_));
    }
    return delay;
}

void SharedTurnPacer::requestStarted() {
    booking_.reset();
    inner_.requestStarted();
}

LeaseRenewal::LeaseRenewal(SharedQueue& queue, std::mutex& databaseMutex) {
    thread_ = std::thread([this, &queue, &databaseMutex] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kLeaseRenewal, [this] { return done_; })) {
            const std::lock_guard databaseLock(databaseMutex);
            try {
                queue.renewClaims();
            } catch (const StoreError&) {
                // The next page kept says what became of the database.
            }
        }
    });
}

LeaseRenewal::~LeaseRenewal() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

}  // namespace tavrinel::store
