/*
 * Turns a fetched result page into the reason a run stops early, and words that reason for logs
 * and for the window. DecidePageCause tests the transfer, the status, the verification check,
 * readable content and the engine's "nothing found" in that order, and the first test that applies
 * decides. SaveUnrecognisedPage keeps an unrecognised page's bytes under a cache folder.
 * EarlyEndMessage puts the cause's Chinese name under the no-pager-link message.
 */
#include "collect/run_end_cause.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "collect/ui_texts.h"
#include "collect/url_host.h"
#include "collect/verification_check.h"
#include "net/network_settings.h"
#include "text/charset_converter.h"

namespace tavrinel::collect {
namespace {

// $XDG_CACHE_HOME is used only when it begins with '/', and a relative value falls through to
// $HOME/.cache; an unset or empty HOME gives /tmp/.cache, with tavrinel appended in each case.
std::filesystem::path CacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        return std::filesystem::path(cache) / "tavrinel";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && *home != '\0' ? home : "/tmp") / ".cache" /
           "tavrinel";
}

// A failure at the proxy names the proxy: curl's message would name the address it connected
// to, which is the proxy's, next to the engine's host that was never reached.
std::string ProxyFaultDetail(const net::TransferOutcome& outcome) {
    // Refused and unresolved proxies are worded without curl's message; an unreachable one adds
    // it, and any other fault falls through to the generic "failed:" line.
    const std::string proxy = "the proxy " + outcome.proxy;
    switch (outcome.proxyFault) {
        case net::ProxyFault::kRefused:
            return proxy + " refused the connection";
        case net::ProxyFault::kUnresolved:
            return proxy + " could not be resolved";
        case net::ProxyFault::kUnreachable:
            return proxy + " could not be reached: " + outcome.curlMessage;
        case net::ProxyFault::kNone:
        case net::ProxyFault::kFailed:
            break;
    }
    return proxy + " failed: " + outcome.curlMessage;
}

}  // namespace

std::string_view EndCauseName(EndCause cause) {
    switch (cause) {
        case EndCause::kNone:
            return "";
        case EndCause::kNetwork:
            return "network";
        case EndCause::kHttp:
            return "http";
        case EndCause::kVerification:
            return "verification";
        case EndCause::kNoResults:
            return "no-results";
        case EndCause::kUnrecognised:
            return "unrecognised";
        case EndCause::kNoPagerLink:
            return "no-pager-link";
    }
    return "";
}

// kNone gives an empty name, so EarlyEndMessage(kNone) ends in a bare "原因：".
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
    }
    return "";
}

RunEndCause DecidePageCause(std::string_view requestedUrl, const net::TransferOutcome& outcome,
                            const CurrentPage& page, bool legacyMarkersFound) {
    // A transfer stopped only by the body size cap (a nonzero curlCode with cutBy kBodyBytes) is
    // not a network failure: it goes on to be judged by its status and content, since the bytes
    // received may still hold results.
    if (outcome.curlCode != 0 && outcome.cutBy != net::TransferLimit::kBodyBytes) {
        if (outcome.proxyFault != net::ProxyFault::kNone) {
            return {EndCause::kNetwork, ProxyFaultDetail(outcome)};
        }
        // The host is taken from the final address, or from the requested one when the transfer
        // never got that far; it is added in parentheses only when one can be taken out.
        const std::string_view where = outcome.finalUrl.empty() ? requestedUrl : outcome.finalUrl;
        std::string detail = outcome.curlMessage.empty()
                                 ? "curl error " + std::to_string(outcome.curlCode)
                                 : outcome.curlMessage;
        if (const text::Text host = HostWithPort(where); !host.empty()) {
            detail += " (" + host + ")";
        }
        return {EndCause::kNetwork, std::move(detail)};
    }
    // Tested before the content, so an error page is never read as results, as the verification
    // check or as "nothing found".
    if (outcome.httpStatus >= 400) {
        return {EndCause::kHttp, "status " + std::to_string(outcome.httpStatus) + " from " +
                                     net::WithoutCredentials(outcome.finalUrl)};
    }
    // Verification is tested before any result test, so a check page that also shows no results is
    // reported as kVerification, never as kNoResults.
    if (IsVerificationPage(outcome.finalUrl, page)) {
        return {EndCause::kVerification, net::WithoutCredentials(outcome.finalUrl)};
    }
    // Organic containers or the legacy markers make the page readable, which gives the default
    // cause kNone with an empty detail.
    if (page.organicContainers > 0 || legacyMarkersFound) {
        return {};
    }
    if (page.saysNoResults) {
        return {EndCause::kNoResults, "the engine found nothing"};
    }
    // A page that has neither layout and does not say it found nothing; the detail is left empty
    // here.
    return {EndCause::kUnrecognised, ""};
}

std::optional<std::string> SaveUnrecognisedPage(const text::ByteBuffer& body) {
    try {
        const std::filesystem::path folder = CacheFolder();
        std::filesystem::create_directories(folder);
        // The name joins wall-clock milliseconds with the process id, so saves made by different
        // processes in the same millisecond land in different files.
        const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        const std::filesystem::path file =
            folder / ("page-" + std::to_string(stamp) + "-" + std::to_string(::getpid()) + ".html");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        out.close();
        // Tested after close, so a failed write or flush, such as on a full disk, gives nullopt
        // instead of the path of a partial file.
        if (!out) {
            return std::nullopt;
        }
        return file.string();
    } catch (...) {
        return std::nullopt;
    }
}

// ui::NoPagerLinkMessage is already in the system's text, while the label and the Chinese name are
// UTF-8 and are converted before the CR LF join.
text::Text EarlyEndMessage(EndCause cause) {
    return ui::NoPagerLinkMessage() + "\r\n" +
           text::Utf8ToSystem("原因：" + std::string(EndCauseChineseName(cause)));
}

}  // namespace tavrinel::collect
