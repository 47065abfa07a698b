#pragma once

#include <cstdint>
#include <string>

#include "run/page_recorder.h"
#include "store/results_database.h"

namespace tavrinel::store {

// Keeps a run's pages in a results database: each page's rows with the keyword's progress in
// one transaction, and the keyword's state when its loop ends. A store error ends the run with
// its message as error().
class DatabaseRecorder final : public run::PageRecorder {
  public:
    explicit DatabaseRecorder(ResultsDatabase& database) : database_(&database) {}

    // The keyword the next pages belong to; it is marked running.
    bool startKeyword(std::int64_t keywordId);

    bool pageDone(int pageNumber, std::span<const run::ResultRow> rows,
                  std::span<const std::string> seenKeys, std::string_view nextPageUrl,
                  bool lastPage) override;
    bool keywordEnded(run::KeywordEnd end, std::string_view cause) override;
    std::string error() const override { return error_; }

  private:
    ResultsDatabase* database_;
    std::int64_t keywordId_ = 0;
    std::string error_;
};

}  // namespace tavrinel::store
