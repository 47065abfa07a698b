#pragma once

#include <span>
#include <string>
#include <string_view>

#include "run/result_row.h"
#include "run/run_end.h"

namespace tavrinel::run {

// Where a run hands each finished result page, so that its rows and the keyword's progress can
// be kept (a results database). Implementations live outside collect.
class PageRecorder {
  public:
    virtual ~PageRecorder() = default;

    // Page pageNumber (1-based within the keyword) is done with these rows; seenKeys are the
    // results the page added to what the run has seen (today's reading; see setSeenBefore);
    // nextPageUrl is the page to ask for next (empty: none), lastPage whether the keyword is
    // done with it. False when the page could not be kept: the run ends at once, error() says
    // why.
    virtual bool pageDone(int pageNumber, std::span<const ResultRow> rows,
                          std::span<const std::string> seenKeys, std::string_view nextPageUrl,
                          bool lastPage) = 0;

    // The keyword's loop ended; cause is a short word ("verification") or empty.
    virtual bool keywordEnded(KeywordEnd end, std::string_view cause) = 0;

    // Why the last call returned false, a sentence in UTF-8.
    virtual std::string error() const = 0;
};

}  // namespace tavrinel::run
