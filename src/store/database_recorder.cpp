#include "store/database_recorder.h"

#include "store/pg_results_store.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

KeywordState StateAfter(run::KeywordEnd end) {
    switch (end) {
        case run::KeywordEnd::kDone:
            return KeywordState::kDone;
        case run::KeywordEnd::kBlocked:
            return KeywordState::kBlocked;
        case run::KeywordEnd::kFailed:
            return KeywordState::kFailed;
        case run::KeywordEnd::kInterrupted:
            break;
    }
    return KeywordState::kRunning;
}

}  // namespace

bool DatabaseRecorder::startKeyword(std::int64_t keywordId) {
    keywordId_ = keywordId;
    try {
        database_->setKeywordState(keywordId, KeywordState::kRunning);
        return true;
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

bool DatabaseRecorder::pageDone(int pageNumber, std::span<const run::ResultRow> rows,
                                std::span<const std::string> seenKeys, std::string_view nextPageUrl,
                                bool lastPage) {
    try {
        database_->commitPage(keywordId_, pageNumber, rows, nextPageUrl, pageNumber,
                              lastPage ? KeywordState::kDone : KeywordState::kRunning, seenKeys);
        return true;
    } catch (const ClaimLost& failure) {
        claimLost_ = true;
        error_ = failure.what();
        return false;
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

bool DatabaseRecorder::keywordEnded(run::KeywordEnd end, std::string_view cause) {
    try {
        if (claimLost_) {
            return true;  // the keyword is another worker's now
        }
        SharedQueue* queue = database_->sharedQueue();
        if (queue != nullptr && end == run::KeywordEnd::kBlocked &&
            !queue->verificationMet(keywordId_, retries_)) {
            handedOn_ = true;
            return true;
        }
        database_->setKeywordState(keywordId_, StateAfter(end), cause);
        if (queue != nullptr && end == run::KeywordEnd::kInterrupted) {
            queue->release(keywordId_);
        }
        return true;
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

}  // namespace tavrinel::store
