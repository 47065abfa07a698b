#include "run/pooled_identity.h"

#include <variant>

namespace tavrinel::run {

PooledIdentity::PooledIdentity(IdentityPool& pool, std::size_t index,
                               const std::atomic<bool>* interrupt)
    : pool_(pool), held_(index), interrupt_(interrupt) {}

PooledIdentity::~PooledIdentity() {
    if (held_) {
        pool_.giveBack(*held_);
    }
}

const net::Identity* PooledIdentity::identity() const {
    return held_ ? &pool_.identity(*held_) : nullptr;
}

std::chrono::milliseconds PooledIdentity::HeldPacer::delayBeforeNext() {
    return owner_.held_ ? owner_.pool_.pacer(*owner_.held_).delayBeforeNext()
                        : std::chrono::milliseconds{0};
}

void PooledIdentity::HeldPacer::requestStarted() {
    if (owner_.held_) {
        owner_.pool_.pacer(*owner_.held_).requestStarted();
    }
}

RunIdentity::Next PooledIdentity::handOn() {
    if (held_) {
        pool_.giveBack(*held_);
        held_.reset();
    }
    const auto taken = pool_.take(interrupt_);
    if (const std::size_t* index = std::get_if<std::size_t>(&taken)) {
        held_ = *index;
        return Next::kAskAgain;
    }
    return Next::kStop;
}

RunIdentity::Next PooledIdentity::refused() {
    if (!held_) {
        return Next::kGiveUp;
    }
    ++refusedInRow_;
    pool_.refused(*held_);
    if (pool_.policy().retries == 0) {
        return Next::kReadAsIs;  // a quick look: the verification page ends the keyword
    }
    if (giveUpOnRefusal_ || refusedInRow_ > pool_.policy().retries) {
        return Next::kGiveUp;
    }
    return handOn();
}

RunIdentity::Next PooledIdentity::transferFailed(const net::TransferOutcome& outcome) {
    if (!held_ || !net::MayBeRouteFailure(outcome)) {
        return Next::kGiveUp;
    }
    const net::Route& route = pool_.identity(*held_).route();
    const bool sure = net::IsRouteFault(outcome);
    if (failedFirstOn_ && !sure) {
        // A page that fails on two identities fails of itself: neither route is to blame.
        pool_.routeCleared(*failedFirstOn_);
        failedFirstOn_.reset();
        return Next::kGiveUp;
    }
    if (pool_.size() == 1 || (route.proxy.empty() && route.source.empty())) {
        // Nobody else to ask, or no route of its own to blame: the page failed.
        return Next::kGiveUp;
    }
    if (!sure) {
        failedFirstOn_ = held_;
    }
    pool_.routeFailed(*held_);
    return handOn();
}

void PooledIdentity::answered() {
    refusedInRow_ = 0;
    failedFirstOn_.reset();
    if (held_) {
        pool_.answered(*held_);
    }
}

}  // namespace tavrinel::run
