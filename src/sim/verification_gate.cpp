#include "sim/verification_gate.h"

#include "sim/digits.h"
#include "sim/result_page.h"

namespace tavrinel::sim {

Reply VerificationRedirect() {
    Reply reply;
    reply.status = 302;
    reply.headers.emplace_back("Location", std::string(kCaptchaPath) + "?ak=sim");
    reply.headers.emplace_back("Content-Type", "text/html;charset=utf-8");
    reply.body = "<html><body>302 Found</body></html>\n";
    return reply;
}

std::optional<Reply> VerificationGate::replyFor(const RecordedRequest& request) {
    const std::string_view path = TargetPath(request.target);
    if (path.starts_with("/static/captcha/")) {
        Reply reply;
        reply.headers.emplace_back("Content-Type", "text/html;charset=utf-8");
        reply.body = VerificationPage();
        return reply;
    }
    if (path != "/s") {
        return std::nullopt;
    }
    const std::string keyword = QueryParameter(request.target, "wd").value_or("");
    const std::string offset = QueryParameter(request.target, "pn")
                                   .value_or(QueryParameter(request.target, "amp;pn").value_or(""));
    if (!keyword.starts_with(kLateVerificationPrefix) || offset.empty() || offset == "0") {
        return std::nullopt;
    }
    const std::optional<unsigned> blocks =
        ParseDigits<unsigned>(std::string_view(keyword).substr(kLateVerificationPrefix.size()));
    if (!blocks) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        int& sofar = blockedSoFar_[keyword];
        if (sofar >= static_cast<int>(*blocks)) {
            return std::nullopt;
        }
        ++sofar;
    }
    return VerificationRedirect();
}

}  // namespace tavrinel::sim
