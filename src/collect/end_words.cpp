/*
 * Turns how a run ended into the process exit status and into the early-end message. A run whose
 * cause was never shown exits as a missing pager link. Verification has its own status, while
 * network and HTTP failures share one.
 */
#include "collect/end_words.h"

#include <string>

#include "collect/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {

ExitStatus ExitStatusOf(const RunOutcome& outcome) {
    if (!outcome.causeShown) {
        return kExitNoPagerLink;
    }
    switch (outcome.cause.cause) {
        case EndCause::kVerification:
            return kExitVerification;
        case EndCause::kNetwork:
        case EndCause::kHttp:
            return kExitNetwork;
        case EndCause::kNone:  // an early end always has a cause; the old status
        case EndCause::kNoResults:
        case EndCause::kUnrecognised:
        case EndCause::kNoPagerLink:
        case EndCause::kForeignNextPage:
            return kExitNoPagerLink;
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return kExitNoPagerLink;
}

std::string_view EndCauseChineseName(EndCause cause) {
    switch (cause) {
        case EndCause::kNone:
            return "";
        case EndCause::kNetwork:
            return "网络故障";
        case EndCause::kHttp:
            return "HTTP 错误";
        case EndCause::kVerification:
            return "百度安全验证";
        case EndCause::kNoResults:
            return "无搜索结果";
        case EndCause::kUnrecognised:
            return "无法识别的页面";
        case EndCause::kNoPagerLink:
            return "没有下一页链接";
        case EndCause::kForeignNextPage:
            return "下一页地址不在搜索站点上";
    }
    return "";
}

// For example, kNetwork gives the no-pager-link text, then CR LF, then "原因：网络故障" converted to the
// system text.
text::Text EarlyEndMessage(EndCause cause) {
    return ui::NoPagerLinkMessage() + "\r\n" +
           text::Utf8ToSystem("原因：" + std::string(EndCauseChineseName(cause)));
}

}  // namespace tavrinel::collect
