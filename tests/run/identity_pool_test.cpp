// The rules of identities on a clock moved by hand: who is handed out, how long a refused or
// failed identity is set aside, when a keyword gives up, and when the pool has nothing left.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "net/identity.h"
#include "run/clock.h"
#include "run/identity_pool.h"
#include "run/pooled_identity.h"

namespace tavrinel::run {
namespace {

using Seconds = std::chrono::duration<double>;

std::vector<std::shared_ptr<net::Identity>> Identities(std::vector<net::Route> routes) {
    std::vector<std::shared_ptr<net::Identity>> made;
    for (net::Route& route : routes) {
        made.push_back(std::make_shared<net::Identity>(std::move(route), "agent"));
    }
    return made;
}

std::vector<std::shared_ptr<net::Identity>> Sources(int count) {
    std::vector<net::Route> routes;
    for (int i = 0; i < count; ++i) {
        routes.push_back({{}, "127.0.0." + std::to_string(i + 2)});
    }
    return Identities(routes);
}

std::size_t Taken(const std::variant<std::size_t, NoIdentity>& taken) {
    EXPECT_TRUE(std::holds_alternative<std::size_t>(taken));
    return std::holds_alternative<std::size_t>(taken) ? std::get<std::size_t>(taken) : 99;
}

std::vector<double> InSeconds(const std::vector<Clock::Duration>& waits) {
    std::vector<double> seconds;
    for (const auto wait : waits) {
        seconds.push_back(Seconds(wait).count());
    }
    return seconds;
}

TEST(IdentityPool, FreeIdentitiesAreHandedOutInTurnAndNeverTwice) {
    ManualClock clock;
    IdentityPool pool(Sources(3), {}, clock);
    EXPECT_EQ(Taken(pool.take(nullptr)), 0U);
    EXPECT_EQ(Taken(pool.take(nullptr)), 1U);
    pool.giveBack(0);
    EXPECT_EQ(Taken(pool.take(nullptr)), 2U) << "the next in turn, though 0 is free again";
    EXPECT_EQ(Taken(pool.take(nullptr)), 0U);
    EXPECT_TRUE(clock.waits().empty());
}

// Each verification of one identity doubles its cool-down up to an hour; a page that goes
// through brings it back to the first. With every identity set aside, a take waits exactly
// until the first comes back.
TEST(IdentityPool, CoolDownsDoublePerIdentityUpToAnHourAndAnAnswerStartsOver) {
    ManualClock clock;
    IdentityPool pool(Sources(1), {.cooldownSeconds = 300}, clock);
    std::vector<double> told;
    pool.setWaitNotice([&](Clock::Duration left) { told.push_back(Seconds(left).count()); });
    for (int i = 0; i < 6; ++i) {
        const std::size_t held = Taken(pool.take(nullptr));
        pool.refused(held);
        pool.giveBack(held);
    }
    pool.answered(Taken(pool.take(nullptr)));
    pool.refused(0);
    pool.giveBack(0);
    Taken(pool.take(nullptr));
    const std::vector<double> expected{300, 600, 1200, 2400, 3600, 3600, 300};
    EXPECT_EQ(InSeconds(clock.waits()), expected);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(pool.report()[0].verifications, 7);
}

TEST(IdentityPool, ARefusedIdentityIsSetAsideWhileTheOthersGoOn) {
    ManualClock clock;
    IdentityPool pool(Sources(2), {.cooldownSeconds = 300}, clock);
    const std::size_t first = Taken(pool.take(nullptr));
    pool.refused(first);
    pool.giveBack(first);
    for (int i = 0; i < 3; ++i) {
        const std::size_t held = Taken(pool.take(nullptr));
        EXPECT_NE(held, first);
        pool.giveBack(held);
    }
    EXPECT_TRUE(clock.waits().empty());
    const std::vector<IdentityReport> report = pool.report();
    EXPECT_EQ(report[first].state, IdentityState::kCooling);
    EXPECT_EQ(Seconds(report[first].left).count(), 300);
}

TEST(IdentityPool, AWaitLongerThanTheLongestEndsAtOnceAndEveryDeadOneEndsThePool) {
    {
        ManualClock clock;
        IdentityPool pool(Sources(2), {.cooldownSeconds = 300, .maxWaitSeconds = 299}, clock);
        for (int i = 0; i < 2; ++i) {
            const std::size_t held = Taken(pool.take(nullptr));
            pool.refused(held);
            pool.giveBack(held);
        }
        const auto taken = pool.take(nullptr);
        ASSERT_TRUE(std::holds_alternative<NoIdentity>(taken));
        EXPECT_EQ(std::get<NoIdentity>(taken), NoIdentity::kWaitedTooLong);
        EXPECT_TRUE(clock.waits().empty());
        EXPECT_EQ(pool.exhausted(), NoIdentity::kWaitedTooLong);
    }
    {
        ManualClock clock;
        IdentityPool pool(Sources(2), {}, clock);
        for (int i = 0; i < 2; ++i) {
            const std::size_t held = Taken(pool.take(nullptr));
            pool.routeFailed(held);
            pool.giveBack(held);
        }
        const auto taken = pool.take(nullptr);
        ASSERT_TRUE(std::holds_alternative<NoIdentity>(taken));
        EXPECT_EQ(std::get<NoIdentity>(taken), NoIdentity::kAllDead);
        EXPECT_TRUE(clock.waits().empty());
    }
}

TEST(IdentityPool, ADeadRouteComesBackAfterItsOwnBackOffDoublingToHalfAnHour) {
    ManualClock clock;
    IdentityPool pool(Sources(2), {.cooldownSeconds = 5000}, clock);
    // Identity 1 cools for long; identity 0 fails again and again, each time back sooner.
    const std::size_t cooling = 1;
    pool.refused(cooling);
    std::vector<double> deadFor;
    for (int i = 0; i < 7; ++i) {
        const std::size_t held = Taken(pool.take(nullptr));
        ASSERT_EQ(held, 0U);
        pool.routeFailed(held);
        pool.giveBack(held);
        deadFor.push_back(Seconds(pool.report()[0].left).count());
    }
    EXPECT_EQ(deadFor, (std::vector<double>{60, 120, 240, 480, 960, 1800, 1800}));
    // A failure that was the page's own is taken back, back-off and all.
    Taken(pool.take(nullptr));
    pool.routeFailed(0);
    pool.routeCleared(0);
    EXPECT_EQ(pool.report()[0].state, IdentityState::kReady);
    EXPECT_EQ(pool.report()[0].failures, 7);
}

// A keyword's hold: a refusal hands it on to another identity until the retries are used; a
// route failure hands it on once, and a page that fails on a second identity is the page's.
TEST(PooledIdentity, RefusalsHandOnUntilTheRetriesAndAnAnswerStartsTheCountAgain) {
    ManualClock clock;
    IdentityPool pool(Sources(3), {.cooldownSeconds = 300, .retries = 2}, clock);
    PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr);
    const net::Identity* first = hold.identity();
    EXPECT_EQ(hold.refused(), RunIdentity::Next::kAskAgain);
    EXPECT_NE(hold.identity(), first);
    EXPECT_EQ(hold.refused(), RunIdentity::Next::kAskAgain);
    hold.answered();
    EXPECT_EQ(hold.refused(), RunIdentity::Next::kAskAgain) << "the count started again";
    EXPECT_EQ(hold.refused(), RunIdentity::Next::kAskAgain);
    EXPECT_EQ(hold.refused(), RunIdentity::Next::kGiveUp);
    EXPECT_EQ(InSeconds(clock.waits()), (std::vector<double>{300})) << "waited only once all "
                                                                       "three were set aside";
}

TEST(PooledIdentity, AFailureOnTwoIdentitiesIsThePagesAndADirectOneIsNeverBlamed) {
    ManualClock clock;
    net::TransferOutcome refused;
    refused.curlCode = 7;  // could not connect
    {
        IdentityPool pool(Sources(3), {}, clock);
        PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr);
        EXPECT_EQ(hold.transferFailed(refused), RunIdentity::Next::kAskAgain);
        EXPECT_EQ(pool.report()[0].state, IdentityState::kDead);
        EXPECT_EQ(hold.transferFailed(refused), RunIdentity::Next::kGiveUp);
        EXPECT_EQ(pool.report()[0].state, IdentityState::kReady) << "cleared: the page failed";
        EXPECT_EQ(pool.report()[1].state, IdentityState::kReady);
    }
    {
        // A proxy that refuses is surely to blame, however many refuse in a row.
        net::TransferOutcome proxyRefused = refused;
        proxyRefused.proxyFault = net::ProxyFault::kRefused;
        IdentityPool pool(Sources(3), {}, clock);
        PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr);
        EXPECT_EQ(hold.transferFailed(proxyRefused), RunIdentity::Next::kAskAgain);
        EXPECT_EQ(hold.transferFailed(proxyRefused), RunIdentity::Next::kAskAgain);
        EXPECT_EQ(hold.identity(), &pool.identity(2));
        EXPECT_EQ(hold.transferFailed(proxyRefused), RunIdentity::Next::kStop);
        EXPECT_EQ(pool.exhausted(), NoIdentity::kAllDead);
    }
    {
        IdentityPool pool(Identities({net::Route{}, net::Route{}}), {}, clock);
        PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr);
        EXPECT_EQ(hold.transferFailed(refused), RunIdentity::Next::kGiveUp);
        EXPECT_EQ(pool.report()[0].state, IdentityState::kReady);
    }
    {
        IdentityPool pool(Sources(2), {}, clock);
        PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr);
        net::TransferOutcome answered;
        answered.curlCode = 28;
        answered.httpStatus = 200;  // something answered: no route failed
        EXPECT_EQ(hold.transferFailed(answered), RunIdentity::Next::kGiveUp);
        EXPECT_EQ(pool.report()[0].state, IdentityState::kReady);
    }
}

TEST(PooledIdentity, EndingGivesTheIdentityBack) {
    ManualClock clock;
    IdentityPool pool(Sources(1), {}, clock);
    { PooledIdentity hold(pool, Taken(pool.take(nullptr)), nullptr); }
    EXPECT_EQ(Taken(pool.take(nullptr)), 0U);
    EXPECT_TRUE(clock.waits().empty());
}

}  // namespace
}  // namespace tavrinel::run
