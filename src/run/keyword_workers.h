#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "run/clock.h"
#include "run/identity_pool.h"
#include "run/page_recorder.h"
#include "run/pooled_identity.h"
#include "run/run_observer.h"

namespace tavrinel::run {

// Keywords at once, whatever the number of identities.
constexpr std::size_t kMaxKeywordWorkers = 64;

// Workers for keywords of a pool: one per identity, none idle for want of a keyword, at least
// one.
std::size_t KeywordWorkerCount(std::size_t identities, std::size_t keywords);

// What a worker's turn came to.
enum class WorkerTurn {
    kWorked,       // a keyword ran on the identity held
    kSkipped,      // a keyword was looked at and not asked: the next one at once
    kNothingNow,   // nothing to take now, maybe in a while (another worker may give one back)
    kNothingLeft,  // nothing left for this worker
};

struct KeywordWorkersOptions {
    std::size_t workers = 1;
    const std::atomic<bool>* interrupt = nullptr;  // ends the waits for an identity at once
    std::function<bool()> stopping;                // ends the workers between keywords
    // Whether a keyword may be left, asked before an identity is waited for: a worker does not
    // wait out a cool-down for nothing. Empty: always.
    std::function<bool()> anyLeft;
    Clock::Duration lookAgain = std::chrono::seconds(2);  // after kNothingNow
    Clock* clock = nullptr;                               // for that wait; null: steady
};

// Runs keywords on the identities of a pool, on `workers` threads (the calling one among them):
// each takes a free identity and has `turn` run a keyword on it, again and again, until the
// turn or anyLeft says nothing is left, a stop, or the pool hands out nothing (its exhausted() says
// why; then every worker ends). The identity goes back to the pool after each turn. The first
// exception a turn throws ends every worker and is thrown here once all have ended.
void RunKeywordWorkers(IdentityPool& pool, const KeywordWorkersOptions& options,
                       const std::function<WorkerTurn(PooledIdentity&)>& turn);

// The events of keywords that run at once, told to their observers one at a time under a lock
// they share.
class SerializedObserver : public ForwardingObserver {
  public:
    SerializedObserver(RunObserver& next, std::mutex& mutex)
        : ForwardingObserver(next), mutex_(mutex) {}

    void runStarted() override;
    RowSlot rowAppended(const text::Text& title, const text::Text& link) override;
    void rowFilled(const RowSlot& slot, const ResultRow& row) override;
    void firstPageRead(const text::Text& resultCount) override;
    void pageCounter(std::int32_t number) override;
    void pageDone(std::int32_t pageNumber, bool lastPage) override;
    void entriesSkipped(const text::Text& pageUrl, std::size_t total, std::size_t kept) override;
    void runEnded(const RunOutcome& outcome) override;

  protected:
    // A row appended, still under the lock: for what a front end notes beside it.
    virtual void appended(const RowSlot& /*slot*/) {}

  private:
    std::mutex& mutex_;
};

// The page records of keywords that run at once, one at a time on a store's one connection.
class SerializedRecorder final : public PageRecorder {
  public:
    // afterPage (may be empty) is told under the lock after each page kept.
    SerializedRecorder(PageRecorder& inner, std::mutex& mutex, std::function<void()> afterPage = {})
        : inner_(inner), mutex_(mutex), afterPage_(std::move(afterPage)) {}

    bool pageDone(int pageNumber, std::span<const ResultRow> rows,
                  std::span<const std::string> seenKeys, std::string_view nextPageUrl,
                  bool lastPage) override;
    bool keywordEnded(KeywordEnd end, std::string_view cause) override;
    std::string error() const override;

  private:
    PageRecorder& inner_;
    std::mutex& mutex_;
    std::function<void()> afterPage_;
};

}  // namespace tavrinel::run
