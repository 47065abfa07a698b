#include "run/keyword_workers.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace tavrinel::run {

std::size_t KeywordWorkerCount(std::size_t identities, std::size_t keywords) {
    return std::clamp<std::size_t>(std::min(identities, keywords), 1, kMaxKeywordWorkers);
}

void RunKeywordWorkers(IdentityPool& pool, const KeywordWorkersOptions& options,
                       const std::function<WorkerTurn(PooledIdentity&)>& turn) {
    Clock& clock = options.clock != nullptr ? *options.clock : SteadyClock();
    std::atomic<bool> endAll{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto stopping = [&] {
        return endAll.load() || (options.interrupt != nullptr && options.interrupt->load()) ||
               (options.stopping && options.stopping());
    };
    const auto work = [&] {
        try {
            while (!stopping()) {
                if (options.anyLeft && !options.anyLeft()) {
                    return;
                }
                const auto taken = pool.take(options.interrupt);
                const std::size_t* index = std::get_if<std::size_t>(&taken);
                if (index == nullptr) {
                    endAll = true;  // stopped, or no identity to be had: the same for all
                    return;
                }
                WorkerTurn done = WorkerTurn::kNothingLeft;
                {
                    // Gives back what it holds as it goes.
                    PooledIdentity held(pool, *index, options.interrupt);
                    done = turn(held);
                }
                if (done == WorkerTurn::kNothingLeft) {
                    return;
                }
                if (done == WorkerTurn::kNothingNow) {
                    clock.waitFor(options.lookAgain, options.interrupt);
                }
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
            endAll = true;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < std::max<std::size_t>(options.workers, 1); ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer workers than asked: the ones there are take the keywords
        }
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SerializedObserver::runStarted() {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::runStarted();
}

RowSlot SerializedObserver::rowAppended(const text::Text& title, const text::Text& link) {
    const std::lock_guard lock(mutex_);
    RowSlot slot = ForwardingObserver::rowAppended(title, link);
    appended(slot);
    return slot;
}

void SerializedObserver::rowFilled(const RowSlot& slot, const ResultRow& row) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::rowFilled(slot, row);
}

void SerializedObserver::firstPageRead(const text::Text& resultCount) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::firstPageRead(resultCount);
}

void SerializedObserver::pageCounter(std::int32_t number) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::pageCounter(number);
}

void SerializedObserver::pageDone(std::int32_t pageNumber, bool lastPage) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::pageDone(pageNumber, lastPage);
}

void SerializedObserver::entriesSkipped(const text::Text& pageUrl, std::size_t total,
                                        std::size_t kept) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::entriesSkipped(pageUrl, total, kept);
}

void SerializedObserver::runEnded(const RunOutcome& outcome) {
    const std::lock_guard lock(mutex_);
    ForwardingObserver::runEnded(outcome);
}

bool SerializedRecorder::pageDone(int pageNumber, std::span<const ResultRow> rows,
                                  std::span<const std::string> seenKeys,
                                  std::string_view nextPageUrl, bool lastPage) {
    const std::lock_guard lock(mutex_);
    const bool kept = inner_.pageDone(pageNumber, rows, seenKeys, nextPageUrl, lastPage);
    if (kept && afterPage_) {
        afterPage_();
    }
    return kept;
}

bool SerializedRecorder::keywordEnded(KeywordEnd end, std::string_view cause) {
    const std::lock_guard lock(mutex_);
    return inner_.keywordEnded(end, cause);
}

std::string SerializedRecorder::error() const {
    const std::lock_guard lock(mutex_);
    return inner_.error();
}

}  // namespace tavrinel::run
