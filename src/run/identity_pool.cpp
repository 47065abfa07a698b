#include "run/identity_pool.h"

#include <algorithm>

namespace tavrinel::run {
namespace {

// How often a take that waits for a keyword to give an identity back looks again.
constexpr std::chrono::milliseconds kLookAgain{20};

Clock::Duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::string_view IdentityStateName(IdentityState state) {
    switch (state) {
        case IdentityState::kReady:
            return "ready";
        case IdentityState::kCooling:
            return "cooling";
        case IdentityState::kDead:
            return "dead";
    }
    return "ready";
}

IdentityPool::IdentityPool(std::vector<std::shared_ptr<net::Identity>> identities,
                           IdentityPolicy policy, Clock& clock, std::uint32_t seed)
    : policy_(policy), clock_(clock) {
    policy_.maxCooldownSeconds = std::max(policy_.maxCooldownSeconds, policy_.cooldownSeconds);
    policy_.maxDeadSeconds = std::max(policy_.maxDeadSeconds, policy_.deadSeconds);
    for (std::shared_ptr<net::Identity>& identity : identities) {
        auto slot =
            std::make_unique<Slot>(std::move(identity), policy_.delay,
                                   seed + static_cast<std::uint32_t>(slots_.size()), clock_);
        slot->nextCooldown = policy_.cooldownSeconds;
        slot->nextDead = policy_.deadSeconds;
        slots_.push_back(std::move(slot));
    }
}

void IdentityPool::wakeUp(Clock::TimePoint now) {
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (slot->state != IdentityState::kReady && slot->until <= now) {
            slot->state = IdentityState::kReady;
        }
    }
}

std::variant<std::size_t, NoIdentity> IdentityPool::take(const std::atomic<bool>* interrupt) {
    bool told = false;
    for (;;) {
        if (interrupt != nullptr && interrupt->load()) {
            return NoIdentity::kStopped;
        }
        Clock::TimePoint wakeAt;
        std::function<void(Clock::Duration)> notice;
        Clock::Duration left{};
        {
            const std::lock_guard lock(mutex_);
            const Clock::TimePoint now = clock_.now();
            wakeUp(now);
            const std::size_t count = slots_.size();
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t index = (nextPick_ + k) % count;
                Slot& slot = *slots_[index];
                if (!slot.working && slot.state == IdentityState::kReady) {
                    slot.working = true;
                    nextPick_ = (index + 1) % count;
                    return index;
                }
            }
            const bool anyWorking = std::any_of(slots_.begin(), slots_.end(),
                                                [](const auto& slot) { return slot->working; });
            const bool allDead =
                !anyWorking && std::all_of(slots_.begin(), slots_.end(), [](const auto& slot) {
                    return slot->state == IdentityState::kDead;
                });
            if (allDead) {
                exhausted_ = NoIdentity::kAllDead;
                return NoIdentity::kAllDead;
            }
            std::optional<Clock::TimePoint> earliest;
            for (const std::unique_ptr<Slot>& slot : slots_) {
                if (!slot->working && slot->state != IdentityState::kReady) {
                    earliest = std::min(earliest.value_or(slot->until), slot->until);
                }
            }
            if (anyWorking) {
                // A keyword may give one back any moment.
                wakeAt = std::min(earliest.value_or(now + kLookAgain), now + kLookAgain);
            } else {
                // Every identity is set aside: wait for the first to come back.
                left = *earliest - now;
                if (policy_.maxWaitSeconds && left > Seconds(*policy_.maxWaitSeconds)) {
                    exhausted_ = NoIdentity::kWaitedTooLong;
                    return NoIdentity::kWaitedTooLong;
                }
                if (!told) {
                    told = true;
                    notice = waitNotice_;
                }
                wakeAt = *earliest;
            }
        }
        if (notice) {
            notice(left);
        }
        clock_.waitUntil(wakeAt, interrupt);
    }
}

void IdentityPool::giveBack(std::size_t index) {
    const std::lock_guard lock(mutex_);
    slots_.at(index)->working = false;
}

void IdentityPool::tellSetAside(const Slot& slot, std::unique_lock<std::mutex>& lock) {
    const auto notice = asideNotice_;
    const std::string name = slot.identity->name();
    const IdentityState state = slot.state;
    const Clock::Duration left = slot.until - clock_.now();
    lock.unlock();
    if (notice) {
        notice(name, state, left);
    }
}

void IdentityPool::refused(std::size_t index) {
    std::unique_lock lock(mutex_);
    Slot& slot = *slots_.at(index);
    ++slot.verifications;
    slot.state = IdentityState::kCooling;
    slot.until = clock_.now() + Seconds(slot.nextCooldown);
    slot.nextCooldown = std::min(slot.nextCooldown * 2, policy_.maxCooldownSeconds);
    tellSetAside(slot, lock);
}

void IdentityPool::answered(std::size_t index) {
    const std::lock_guard lock(mutex_);
    Slot& slot = *slots_.at(index);
    slot.nextCooldown = policy_.cooldownSeconds;
    slot.nextDead = policy_.deadSeconds;
}

void IdentityPool::routeFailed(std::size_t index) {
    std::unique_lock lock(mutex_);
    Slot& slot = *slots_.at(index);
    ++slot.failures;
    slot.state = IdentityState::kDead;
    slot.until = clock_.now() + Seconds(slot.nextDead);
    slot.deadBefore = slot.nextDead;
    slot.nextDead = std::min(slot.nextDead * 2, policy_.maxDeadSeconds);
    tellSetAside(slot, lock);
}

void IdentityPool::routeCleared(std::size_t index) {
    const std::lock_guard lock(mutex_);
    Slot& slot = *slots_.at(index);
    if (slot.state == IdentityState::kDead) {
        slot.state = IdentityState::kReady;
        slot.nextDead = slot.deadBefore;
        --slot.failures;
    }
}

std::vector<IdentityReport> IdentityPool::report() {
    const std::lock_guard lock(mutex_);
    const Clock::TimePoint now = clock_.now();
    wakeUp(now);
    std::vector<IdentityReport> reports;
    for (const std::unique_ptr<Slot>& slot : slots_) {
        IdentityReport report;
        report.name = slot->identity->name();
        report.state = slot->state;
        report.working = slot->working;
        if (slot->state != IdentityState::kReady) {
            report.left = slot->until - now;
        }
        report.requests = slot->pacer.started();
        report.verifications = slot->verifications;
        report.failures = slot->failures;
        reports.push_back(std::move(report));
    }
    return reports;
}

std::optional<NoIdentity> IdentityPool::exhausted() const {
    const std::lock_guard lock(mutex_);
    return exhausted_;
}

std::string IdentityPool::names() const {
    std::string joined;
    for (const std::unique_ptr<Slot>& slot : slots_) {
        joined += (joined.empty() ? "" : ", ") + slot->identity->name();
    }
    return joined;
}

void IdentityPool::setAsideNotice(
    std::function<void(const std::string&, IdentityState, Clock::Duration)> notice) {
    const std::lock_guard lock(mutex_);
    asideNotice_ = std::move(notice);
}

void IdentityPool::setWaitNotice(std::function<void(Clock::Duration)> notice) {
    const std::lock_guard lock(mutex_);
    waitNotice_ = std::move(notice);
}

}  // namespace tavrinel::run
