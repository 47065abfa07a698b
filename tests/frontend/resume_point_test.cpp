#include "frontend/resume_point.h"

#include <gtest/gtest.h>

namespace tavrinel::frontend {
namespace {

TEST(DecideResumePoint, GoesOnOnlyFromAKeptPageTheCounterCanStartFrom) {
    const char* const kept = "https://www.baidu.com/s?wd=a&pn=30&oq=a&ie=utf-8";
    const char* const pnLast = "https://www.baidu.com/s?wd=a&pn=30";
    const char* const noPn = "https://www.baidu.com/s?wd=a&ie=utf-8";
    struct Case {
        const char* name;
        serp::Profile profile;
        std::int32_t pagesDone;
        const char* nextUrl;
        std::int32_t pageCount;
        const char* lastCause;
        ResumePoint expected;
    } cases[] = {
        {"nothing kept", serp::Profile::kCurrent, 0, "", 10, "", {}},
        {"nothing kept after a failed first page",
         serp::Profile::kCurrent,
         0,
         "",
         10,
         "no-results",
         {}},
        {"a kept page", serp::Profile::kCurrent, 3, kept, 10, "", {ResumeFrom::kKeptPage, ""}},
        {"a kept page, classic",
         serp::Profile::kClassic,
         3,
         kept,
         10,
         "",
         {ResumeFrom::kKeptPage, ""}},
        {"a kept page after a block",
         serp::Profile::kCurrent,
         3,
         kept,
         10,
         "verification",
         {ResumeFrom::kKeptPage, ""}},
        {"pages done reach the count",
         serp::Profile::kCurrent,
         3,
         kept,
         3,
         "",
         {ResumeFrom::kNothingLeft, "already has 3 pages"}},
        {"pages done beyond the count",
         serp::Profile::kClassic,
         12,
         kept,
         10,
         "",
         {ResumeFrom::kNothingLeft, "already has 12 pages"}},
        {"one page done of one",
         serp::Profile::kCurrent,
         1,
         "",
         1,
         "foreign-next-page",
         {ResumeFrom::kNothingLeft, "already has 1 page"}},
        {"pages kept without a next page",
         serp::Profile::kCurrent,
         1,
         "",
         10,
         "foreign-next-page",
         {ResumeFrom::kNowhere,
          "1 page kept and no next page to go on from (it ended: foreign-next-page)"}},
        {"a next page without pn",
         serp::Profile::kCurrent,
         2,
         noPn,
         10,
         "",
         {ResumeFrom::kNowhere,
          "2 pages kept, but the kept next page has no page number (pn=) to go on from"}},
        {"pn last, as today's reading finds it",
         serp::Profile::kCurrent,
         3,
         pnLast,
         10,
         "",
         {ResumeFrom::kKeptPage, ""}},
        {"pn last, which the classic counter cannot read",
         serp::Profile::kClassic,
         3,
         pnLast,
         10,
         "",
         {ResumeFrom::kNowhere,
          "3 pages kept, but the kept next page has no page number (pn=) to go on from"}},
        {"pn of the first page",
         serp::Profile::kCurrent,
         3,
         "https://www.baidu.com/s?wd=a&pn=0&oq=a",
         10,
         "",
         {ResumeFrom::kNowhere,
          "3 pages kept, but the kept next page has no page number (pn=) to go on from"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideResumePoint(c.profile, c.pagesDone, c.nextUrl, c.pageCount, c.lastCause),
                  c.expected);
    }
}

}  // namespace
}  // namespace tavrinel::frontend
