#include "frontend/end_words.h"

#include <gtest/gtest.h>

#include "text/charset_converter.h"

namespace tavrinel::frontend {
namespace {

using serp::EndCause;

TEST(EndWords, TheWindowNamesTheCauseOnAFourthLine) {
    EXPECT_EQ(text::SystemToUtf8(EarlyEndMessage(EndCause::kVerification)),
              "1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n原因：百度安全验证");
    EXPECT_EQ(text::SystemToUtf8(EarlyEndMessage(EndCause::kNetwork)).substr(66),
              "\r\n原因：网络故障");
}

// Scripts rely on these: an early end's status follows its cause where the profile names
// causes, and is 3 for every early end where it does not.
TEST(EndWords, AnEarlyEndsStatusFollowsItsCause) {
    struct Case {
        EndCause cause;
        bool causeShown;
        ExitStatus status;
    } cases[] = {
        {EndCause::kVerification, true, kExitVerification},
        {EndCause::kNetwork, true, kExitNetwork},
        {EndCause::kHttp, true, kExitNetwork},
        {EndCause::kNoResults, true, kExitNoPagerLink},
        {EndCause::kUnrecognised, true, kExitNoPagerLink},
        {EndCause::kNoPagerLink, true, kExitNoPagerLink},
        {EndCause::kForeignNextPage, true, kExitNoPagerLink},
        {EndCause::kVerification, false, kExitNoPagerLink},
        {EndCause::kNetwork, false, kExitNoPagerLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(serp::EndCauseName(c.cause)) + (c.causeShown ? "" : " unnamed"));
        run::RunOutcome outcome;
        outcome.end = run::RunEnd::kNoPagerLink;
        outcome.cause = {c.cause, ""};
        outcome.causeShown = c.causeShown;
        EXPECT_EQ(ExitStatusOf(outcome), c.status);
    }
}

}  // namespace
}  // namespace tavrinel::frontend
