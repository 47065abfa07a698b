#include "serp/page_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "net/network_settings.h"
#include "posix/write_all.h"
#include "serp/url_host.h"
#include "serp/verification_check.h"
#include "text/charset_converter.h"

namespace tavrinel::serp {
namespace {

// $XDG_CACHE_HOME/tavrinel when that is an absolute path, else $HOME/.cache/tavrinel; nullopt
// without either, since any stand-in (/tmp/.cache) would be a folder other users share.
std::optional<std::filesystem::path> CacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        return std::filesystem::path(cache) / "tavrinel";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".cache" / "tavrinel";
    }
    return std::nullopt;
}

// Creates folder and the folders it lies in where missing, each only for this user (0700);
// the errno of the first that fails, else 0.
int CreatePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

// A failure at the proxy names the proxy: curl's message would name the address it connected
// to, which is the proxy's, next to the engine's host that was never reached.
std::string ProxyFaultDetail(const net::TransferOutcome& outcome) {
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

RunEndCause DecidePageCause(std::string_view requestedUrl, const net::TransferOutcome& outcome,
                            const CurrentPage& page, bool legacyMarkersFound) {
    if (outcome.curlCode != 0 && outcome.cutBy != net::TransferLimit::kBodyBytes) {
        if (outcome.proxyFault != net::ProxyFault::kNone) {
            return {EndCause::kNetwork, ProxyFaultDetail(outcome)};
        }
        const std::string_view where = outcome.finalUrl.empty() ? requestedUrl : outcome.finalUrl;
        std::string detail = outcome.curlMessage.empty()
                                 ? "curl error " + std::to_string(outcome.curlCode)
                                 : outcome.curlMessage;
        if (const text::Text host = HostWithPort(where); !host.empty()) {
            detail += " (" + host + ")";
        }
        return {EndCause::kNetwork, std::move(detail)};
    }
    if (outcome.httpStatus >= 400) {
        return {EndCause::kHttp, "status " + std::to_string(outcome.httpStatus) + " from " +
                                     net::WithoutCredentials(outcome.finalUrl)};
    }
    if (IsVerificationPage(outcome.finalUrl, page)) {
        return {EndCause::kVerification, net::WithoutCredentials(outcome.finalUrl)};
    }
    if (page.organicContainers > 0 || legacyMarkersFound) {
        return {};
    }
    if (page.saysNoResults) {
        return {EndCause::kNoResults, "the engine found nothing"};
    }
    return {EndCause::kUnrecognised, ""};
}

std::string SaveUnrecognisedPage(const text::ByteBuffer& body) {
    const std::optional<std::filesystem::path> folder = CacheFolder();
    if (!folder) {
        return "the page was not saved: neither XDG_CACHE_HOME nor HOME is set";
    }
    const auto failed = [&folder](int error) {
        return "the page could not be saved to " + folder->string() + ": " + std::strerror(error);
    };
    if (const int error = CreatePrivateFolders(*folder); error != 0) {
        return failed(error);
    }
    // A name of its own that nobody can guess beforehand, created only if it does not exist
    // (0600), so no file or link planted in the folder is written through.
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::string file = (*folder / ("page-" + std::to_string(stamp) + "-XXXXXX.html")).string();
    constexpr int kSuffixLength = 5;  // ".html"
    const int fd = ::mkostemps(file.data(), kSuffixLength, O_CLOEXEC);
    if (fd < 0) {
        return failed(errno);
    }
    int error = posix::WriteAll(fd, std::string_view(body.data(), body.size())) ? 0 : errno;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(file.c_str());
        return failed(error);
    }
    return file;
}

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
        case EndCause::kForeignNextPage:
            return "foreign-next-page";
    }
    return "";
}

}  // namespace tavrinel::serp
