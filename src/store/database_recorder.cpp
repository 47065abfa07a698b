#include "store/database_recorder.h"

#include "store/store_error.h"

namespace tavrinel::store {
namespace {

KeywordState StateAfter(collect::KeywordEnd end) {
    switch (end) {
        case collect::KeywordEnd::kDone:
            return KeywordState::kDone;
        case collect::KeywordEnd::kBlocked:
            return KeywordState::kBlocked;
        case collect::KeywordEnd::kFailed:
            return KeywordState::kFailed;
        case collect::KeywordEnd::kInterrupted:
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

bool DatabaseRecorder::pageDone(int pageNumber, std::span<const collect::ResultRow> rows,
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

bool DatabaseRecorder::keywordEnded(collect::KeywordEnd end, std::string_view cause) {
    try {
        database_->setKeywordState(keywordId_, StateAfter(end), cause);
        return true;
    } catch (const StoreError& failure) {
        error_ = failure.what();
        return false;
    }
}

}  // namespace tavrinel::store
