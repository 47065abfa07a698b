#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "text/text_types.h"

namespace tavrinel::run {

// What one keyword's run is asked to do. All texts in the system's text.
struct RunRequest {
    text::Text keyword{};  // as the user gave it; the run percent-encodes it
    std::int32_t pageCount = 0;
    // A resume: the loop begins at this kept page, as page pagesDone + 1 of pageCount, instead of
    // at the keyword's first page. An address away from the search site is not followed.
    text::Text startUrl{};
    std::int32_t pagesDone = 0;
    // What the keyword's earlier pages held (the keys a recorder was handed): today's reading
    // counts those results as seen.
    std::vector<std::string> seenBefore{};
};

// How whoever started a run asks it to stop. The run looks at it before each page; a stop never
// cuts a page in half. It does not own the flag.
class StopToken {
  public:
    StopToken() = default;
    explicit StopToken(const std::atomic<bool>* flag) : flag_(flag) {}
    bool stopRequested() const { return flag_ != nullptr && flag_->load(); }

  private:
    const std::atomic<bool>* flag_ = nullptr;
};

}  // namespace tavrinel::run
