/*
 * Decides where a kept keyword resumes. The checks run in order: no pages kept, pages done
 * reaching the count, no kept next page, and a next page without a page number. Each refusal
 * carries an English reason.
 */
#include "frontend/resume_point.h"

#include "serp/dialect.h"

namespace tavrinel::frontend {
namespace {

// Gives "1 page" but "12 pages".
std::string Pages(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

}  // namespace

std::int32_t ResumedPageNumber(serp::Profile profile, std::string_view nextPageUrl) {
    // Reads the number through the profile's dialect, so it matches what that profile's run reads.
    return serp::DialectOf(profile).pageNumberOf(nextPageUrl);
}

ResumePoint DecideResumePoint(serp::Profile profile, std::int32_t pagesDone,
                              std::string_view nextPageUrl, std::int32_t pageCount,
                              std::string_view lastCause) {
    // Zero or negative pages done gives the default point: kFirstPage with an empty reason.
    if (pagesDone <= 0) {
        return {};
    }
    // For example, 12 pages done for a count of 10 gives kNothingLeft with "already has 12 pages".
    // This is checked before the next page, so a finished keyword is never reported as kNowhere.
    if (pagesDone >= pageCount) {
        return {ResumeFrom::kNothingLeft, "already has " + Pages(pagesDone)};
    }
    // The last cause is added only to the kNowhere reasons.
    const std::string ended =
        lastCause.empty() ? std::string() : " (it ended: " + std::string(lastCause) + ")";
    if (nextPageUrl.empty()) {
        return {ResumeFrom::kNowhere,
                Pages(pagesDone) + " kept and no next page to go on from" + ended};
    }
    // Without a page number the counter would take the kept page for the last one at once.
    if (ResumedPageNumber(profile, nextPageUrl) <= 0) {
        return {ResumeFrom::kNowhere, Pages(pagesDone) +
                                          " kept, but the kept next page has no page number "
                                          "(pn=) to go on from" +
                                          ended};
    }
    return {ResumeFrom::kKeptPage, {}};
}

}  // namespace tavrinel::frontend
