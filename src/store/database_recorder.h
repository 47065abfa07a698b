#pragma once

#include <cstdint>
#include <string>

#include "run/page_recorder.h"
#include "store/results_store.h"

namespace tavrinel::store {

// Keeps a run's pages in a results database: each page's rows with the keyword's progress in
// one transaction, and the keyword's state when its loop ends. A store error ends the run with
// its message as error().
//
// In a queue several workers share, a verification page hands the keyword on to another worker
// until retries+1 of them met it (handedOn() then says so), a stop gives the claim back, and a
// page of a keyword another worker took over is not stored (claimLost()).
class DatabaseRecorder final : public run::PageRecorder {
  public:
    explicit DatabaseRecorder(ResultsStore& database, int retries = 0)
        : database_(&database), retries_(retries) {}

    // The keyword the next pages belong to; it is marked running.
    bool startKeyword(std::int64_t keywordId);

    bool pageDone(int pageNumber, std::span<const run::ResultRow> rows,
                  std::span<const std::string> seenKeys, std::string_view nextPageUrl,
                  bool lastPage) override;
    bool keywordEnded(run::KeywordEnd end, std::string_view cause) override;
    std::string error() const override { return error_; }

    bool handedOn() const { return handedOn_; }
    bool claimLost() const { return claimLost_; }

  private:
    ResultsStore* database_;
    int retries_ = 0;
    bool handedOn_ = false;
    bool claimLost_ = false;
    std::int64_t keywordId_ = 0;
    std::string error_;
};

}  // namespace tavrinel::store
