/*
 * Maps how a run ended to an exit status, to the cause's Chinese name and to the window's
 * early-end message. ExitStatusOf gives kExitNoPagerLink when no cause was shown, and for every
 * cause except verification, network and HTTP. EarlyEndMessage puts the name from
 * EndCauseChineseName, converted from UTF-8 to the system's text, on its last line.
 */
#include "frontend/end_words.h"

#include <string>

#include "frontend/ui_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::frontend {

ExitStatus ExitStatusOf(const run::RunOutcome& outcome) {
    // When causeShown is false the cause is not looked at.
    if (!outcome.causeShown) {
        return kExitNoPagerLink;
    }
    switch (outcome.cause.cause) {
        case serp::EndCause::kVerification:
            return kExitVerification;
        case serp::EndCause::kNetwork:
        case serp::EndCause::kHttp:
            return kExitNetwork;
        case serp::EndCause::kNone:  // an early end always has a cause; the old status
        case serp::EndCause::kNoResults:
        case serp::EndCause::kUnrecognised:
        case serp::EndCause::kNoPagerLink:
        case serp::EndCause::kForeignNextPage:
            return kExitNoPagerLink;
    }
    // Reached only for a value outside the listed enumerators.
    return kExitNoPagerLink;
}

std::string_view EndCauseChineseName(serp::EndCause cause) {
    switch (cause) {
        case serp::EndCause::kNone:
            return "";
        case serp::EndCause::kNetwork:
            return "网络故障";
        case serp::EndCause::kHttp:
            return "HTTP 错误";
        case serp::EndCause::kVerification:
            return "百度安全验证";
        case serp::EndCause::kNoResults:
            return "无搜索结果";
        case serp::EndCause::kUnrecognised:
            return "无法识别的页面";
        case serp::EndCause::kNoPagerLink:
            return "没有下一页链接";
        case serp::EndCause::kForeignNextPage:
            return "下一页地址不在搜索站点上";
    }
    return "";
}

// kNone has an empty name, so for it the last line reads only "原因：".
text::Text EarlyEndMessage(serp::EndCause cause) {
    return ui::NoPagerLinkMessage() + "\r\n" +
           text::Utf8ToSystem("原因：" + std::string(EndCauseChineseName(cause)));
}

}  // namespace tavrinel::frontend
