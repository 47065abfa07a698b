// Keywords at once on the identities of a pool: each keyword once, never two on one identity,
// as many at once as there are identities, and a worker's failure or an empty pool ends them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/identity.h"
#include "run/clock.h"
#include "run/identity_pool.h"
#include "run/keyword_workers.h"

namespace tavrinel::run {
namespace {

std::vector<std::shared_ptr<net::Identity>> Sources(int count) {
    std::vector<std::shared_ptr<net::Identity>> made;
    for (int i = 0; i < count; ++i) {
        made.push_back(std::make_shared<net::Identity>(
            net::Route{{}, "127.0.0." + std::to_string(i + 2)}, "agent"));
    }
    return made;
}

TEST(KeywordWorkerCount, OnePerIdentityNoneWithoutAKeywordAtLeastOne) {
    struct Case {
        std::size_t identities;
        std::size_t keywords;
        std::size_t workers;
    };
    for (const Case& c : {Case{1, 10, 1}, Case{3, 10, 3}, Case{10, 3, 3}, Case{4, 0, 1},
                          Case{1000, 1000, kMaxKeywordWorkers}}) {
        EXPECT_EQ(KeywordWorkerCount(c.identities, c.keywords), c.workers)
            << c.identities << " identities, " << c.keywords << " keywords";
    }
}

// Three identities, seven keywords: the first three run at the same time (each waits until all
// three are in), no identity ever holds two, and every keyword runs once.
TEST(RunKeywordWorkers, AsManyAtOnceAsIdentitiesEachKeywordOnce) {
    ManualClock clock;
    IdentityPool pool(Sources(3), {}, clock);
    std::mutex mutex;
    std::condition_variable allIn;
    int inside = 0;
    int mostInside = 0;
    std::set<std::string> held;
    std::vector<int> ran;
    std::atomic<int> next{0};
    KeywordWorkersOptions options;
    options.workers = KeywordWorkerCount(pool.size(), 7);
    options.clock = &clock;
    RunKeywordWorkers(pool, options, [&](PooledIdentity& identity) {
        const int keyword = next++;
        if (keyword >= 7) {
            return WorkerTurn::kNothingLeft;
        }
        std::unique_lock lock(mutex);
        const std::string name = identity.identity()->name();
        EXPECT_TRUE(held.insert(name).second) << name << " held twice";
        ++inside;
        mostInside = std::max(mostInside, inside);
        if (keyword < 3) {
            allIn.notify_all();
            allIn.wait(lock, [&] { return mostInside == 3; });
        }
        ran.push_back(keyword);
        held.erase(name);
        --inside;
        return WorkerTurn::kWorked;
    });
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mostInside, 3);
    EXPECT_TRUE(clock.waits().empty());
}

// A turn with nothing now waits on the clock and looks again; skipped keywords need no wait.
TEST(RunKeywordWorkers, NothingNowWaitsAndLooksAgainSkippedGoesOnAtOnce) {
    ManualClock clock;
    IdentityPool pool(Sources(1), {}, clock);
    const std::vector<WorkerTurn> turns{WorkerTurn::kNothingNow, WorkerTurn::kSkipped,
                                        WorkerTurn::kNothingNow, WorkerTurn::kWorked,
                                        WorkerTurn::kNothingLeft};
    std::size_t at = 0;
    KeywordWorkersOptions options;
    options.clock = &clock;
    options.lookAgain = std::chrono::seconds(2);
    RunKeywordWorkers(pool, options, [&](PooledIdentity&) { return turns.at(at++); });
    EXPECT_EQ(at, turns.size());
    EXPECT_EQ(clock.waits(), (std::vector<Clock::Duration>(2, std::chrono::seconds(2))));
}

// The last keyword met the verification page and its identity cools down for five minutes: the
// worker ends without waiting for it, as nothing is left to ask through it.
TEST(RunKeywordWorkers, NoWaitForACoolingIdentityWhenNothingIsLeft) {
    ManualClock clock;
    IdentityPool pool(Sources(1), {}, clock);
    int turns = 0;
    KeywordWorkersOptions options;
    options.clock = &clock;
    options.anyLeft = [&] { return turns < 1; };
    RunKeywordWorkers(pool, options, [&](PooledIdentity& identity) {
        ++turns;
        identity.giveUpOnRefusal();
        EXPECT_EQ(identity.refused(), RunIdentity::Next::kGiveUp);
        return WorkerTurn::kWorked;
    });
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(clock.waits().empty());
}

// A failure in one worker ends the others at their next turn and comes out once they have ended;
// a stop ends them between keywords.
TEST(RunKeywordWorkers, AFailureOrAStopEndsEveryWorker) {
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failure" : "stop");
        ManualClock clock;
        IdentityPool pool(Sources(2), {}, clock);
        std::atomic<bool> stop{false};
        std::atomic<int> turns{0};
        KeywordWorkersOptions options;
        options.workers = 2;
        options.clock = &clock;
        options.stopping = [&] { return stop.load(); };
        const auto run = [&] {
            RunKeywordWorkers(pool, options, [&](PooledIdentity&) {
                if (++turns == 5) {
                    if (failing) {
                        throw std::runtime_error("the store is gone");
                    }
                    stop = true;
                }
                return WorkerTurn::kWorked;
            });
        };
        if (failing) {
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            run();
        }
        // Endless but for the end: that it came is the point. After a stop, at most the other
        // worker's turn under way; after a failure, what it did before the failure was seen.
        EXPECT_GE(turns.load(), 5);
        if (!failing) {
            EXPECT_LE(turns.load(), 6);
        }
    }
}

// Every identity dead: the pool hands out nothing and the workers end without a turn more.
TEST(RunKeywordWorkers, APoolWithNothingLeftEndsTheWorkers) {
    ManualClock clock;
    IdentityPool pool(Sources(2), {.maxWaitSeconds = 1}, clock);
    pool.routeFailed(0);
    pool.routeFailed(1);
    int turns = 0;
    KeywordWorkersOptions options;
    options.workers = 2;
    options.clock = &clock;
    RunKeywordWorkers(pool, options, [&](PooledIdentity&) {
        ++turns;
        return WorkerTurn::kWorked;
    });
    EXPECT_EQ(turns, 0);
    EXPECT_TRUE(pool.exhausted().has_value());
}

}  // namespace
}  // namespace tavrinel::run
