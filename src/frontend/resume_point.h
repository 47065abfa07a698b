#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serp/profile.h"

namespace tavrinel::frontend {

// Where a keyword kept in a results database goes on from in a run of some page count.
enum class ResumeFrom {
    kFirstPage,    // no page kept yet: from its first page
    kKeptPage,     // from the kept next page, as page pagesDone + 1
    kNothingLeft,  // its pages done reach the page count: done for that count, nothing to ask
    kNowhere,      // pages are kept but no next page a run can go on from
};

struct ResumePoint {
    ResumeFrom from = ResumeFrom::kFirstPage;
    // For kNothingLeft and kNowhere, why nothing is asked, in UTF-8: "already has 12 pages".
    std::string reason;

    friend bool operator==(const ResumePoint&, const ResumePoint&) = default;
};

// The resume point of a keyword with pagesDone pages and nextPageUrl (empty: none) kept, the
// keyword's last cause (a word such as "foreign-next-page", or empty) naming why it stopped,
// for a run of pageCount pages in profile. A kept next page goes on only when its page
// number (pn=) is there for the page counter to start from, read as the profile's run reads it.
ResumePoint DecideResumePoint(serp::Profile profile, std::int32_t pagesDone,
                              std::string_view nextPageUrl, std::int32_t pageCount,
                              std::string_view lastCause = {});

// The page number a run of profile shows for a kept next page it resumes from; 0 when the URL
// names none.
std::int32_t ResumedPageNumber(serp::Profile profile, std::string_view nextPageUrl);

}  // namespace tavrinel::frontend
