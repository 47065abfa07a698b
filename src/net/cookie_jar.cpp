/*
 * Makes curl share handles that each keep one cookie store, and moves cookies into and out of
 * them. CookieJar's constructor builds the share handle and points curl's lock and unlock
 * callbacks at one mutex per kind of shared data. Any failed step leaves the handle null. The free
 * functions reach a store through a short-lived easy handle joined to it: AddCookieLines feeds
 * lines in, CookieLines reads them back, HoldsCookieFor matches their domains against a host, and
 * WriteCookieFile saves lines to disk.
 */
#include "net/cookie_jar.h"

#include <sstream>

#include "net/curl_global.h"
#include "net/curl_handles.h"
#include "net/identity.h"
#include "net/network_settings.h"
#include "net/shared_cookie_store.h"
#include "posix/replace_file.h"

namespace tavrinel::net {
namespace {

// An easy handle joined to store with its cookie engine on; null when curl could not make one.
CurlEasy CookieHandle(CURLSH* store) {
    CurlEasy handle = MakeCurlEasy();
    if (store == nullptr || !handle ||
        curl_easy_setopt(handle.get(), CURLOPT_SHARE, store) != CURLE_OK ||
        curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "") != CURLE_OK) {
        // A handle that is only partly set up is never handed out; the CurlEasy deleter frees it
        // on the way out.
        return nullptr;
    }
    return handle;
}

}  // namespace

// The Identity keeps owning the jar, so the pointer is valid only while that Identity lives.
void* CookieJarOf(const Identity& identity) { return identity.jar_.get(); }

CookieJar::CookieJar() {
    if (!EnsureCurlGlobalInit()) {
        return;
    }
    share_ = curl_share_init();
    if (share_ == nullptr) {
        return;
    }
    // The user data is this, so the callbacks lock this jar's mutexes, and the jar must stay at
    // one address (copying is deleted). Only cookie data is shared. If any option fails, the share
    // is freed and handle() reports null.
    if (curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieJar::lock) != CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock) != CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
        curl_share_cleanup(share_);
        share_ = nullptr;
    }
}

CookieJar::~CookieJar() {
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

std::mutex& CookieJar::mutexFor(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    // An index outside the array falls back to mutex 0, so an unknown kind of data still locks a
    // real mutex instead of reading past mutexes_.
    return mutexes_[index < mutexes_.size() ? index : 0];
}

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // The access mode is ignored, so shared and exclusive requests both take the mutex
    // exclusively.
    static_cast<CookieJar*>(self)->mutexFor(data).lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieJar*>(self)->mutexFor(data).unlock();
}

CURLSH* CookieStoreOf(const Identity* identity) {
    if (identity == nullptr) {
        return SharedCookieStore();
    }
    const auto* jar = static_cast<const CookieJar*>(CookieJarOf(*identity));
    // An identity without a jar gives null, which makes AddCookieLines throw and CookieLines
    // return nothing.
    return jar != nullptr ? jar->handle() : nullptr;
}

void AddCookieLines(CURLSH* store, const std::vector<std::string>& lines, std::string_view what) {
    const CurlEasy handle = CookieHandle(store);
    if (!handle) {
        throw CookieFileError(std::string(what) + ": the cookie store could not be made");
    }
    for (const std::string& line : lines) {
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

std::vector<std::string> CookieLines(CURLSH* store) {
    std::vector<std::string> lines;
    const CurlEasy handle = CookieHandle(store);
    curl_slist* cookies = nullptr;
    if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK) {
        // Failing to make the handle or read the list gives an empty result, the same as an empty
        // store.
        return lines;
    }
    for (const curl_slist* item = cookies; item != nullptr; item = item->next) {
        lines.emplace_back(item->data);
    }
    // The list belongs to the caller; it is freed once every line has been copied.
    curl_slist_free_all(cookies);
    return lines;
}

bool HoldsCookieFor(CURLSH* store, std::string_view host) {
    try {
        for (const std::string& line : CookieLines(store)) {
            // Netscape format: the domain is the first tab-separated field, "#HttpOnly_" and a
            // leading dot marking cookies of the domain and its subdomains.
            std::string_view domain(line);
            // A line with no tab is taken whole as the domain.
            domain = domain.substr(0, domain.find('\t'));
            if (domain.starts_with("#HttpOnly_")) {
                domain.remove_prefix(10);
            }
            if (domain.starts_with('.')) {
                domain.remove_prefix(1);
            }
            if (host == domain || (host.ends_with(domain) && host.size() > domain.size() &&
                                   host[host.size() - domain.size() - 1] == '.')) {
                return true;
            }
        }
        return false;
    } catch (...) {
        // Any exception from reading the lines, such as a failed allocation, counts as no cookie.
        return false;
    }
}

void WriteCookieFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::ostringstream text;
    text << "# Netscape HTTP Cookie File\n";
    for (const std::string& line : lines) {
        text << line << '\n';
    }
    const std::string bytes = text.str();
    const std::string_view pieces[] = {bytes};
    // Cookies are credentials: a new file is readable by its owner only, and nothing but a
    // regular file of the user's is replaced, never the file a link or a planted name leads to.
    const posix::ReplaceOutcome outcome = posix::ReplaceFile(
        file, pieces, {posix::TargetRule::kRegularFileOnly, 0600, "tavrinel-cookies"});
    if (!outcome.written) {
        // The message names the file and carries the reason ReplaceFile gave.
        throw CookieFileError(file.string() +
                              ": the cookies could not be saved: " + outcome.reason);
    }
}

}  // namespace tavrinel::net
