#include "store/database_recorder.h"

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
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

bool DatabaseRecorder::keywordEnded(run::KeywordEnd end, std::string_view cause) {
    try {
        database_->setKeywordState(keywordId_, StateAfter(end), cause);
        return true;
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

}  // namespace tavrinel::store
