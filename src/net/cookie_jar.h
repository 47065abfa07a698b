#pragma once

// Private to net: cookie stores of curl's (share handles) that easy handles on several threads
// use at once, and what is done with their cookies.

#include <curl/curl.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::net {

class Identity;

// One cookie store, guarded by one mutex per kind of shared data as curl's lock callbacks ask.
class CookieJar {
  public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // Null when curl could not make the store.
    CURLSH* handle() const { return share_; }

  private:
    std::mutex& mutexFor(curl_lock_data data);
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// The jar behind an identity (a CookieJar).
void* CookieJarOf(const Identity& identity);

// The store an identity's requests use: its own, or the process's shared one for none.
CURLSH* CookieStoreOf(const Identity* identity);

// Adds cookies.txt lines to a store; throws CookieFileError naming what when it cannot.
void AddCookieLines(CURLSH* store, const std::vector<std::string>& lines, std::string_view what);
// The store's cookies as cookies.txt lines.
std::vector<std::string> CookieLines(CURLSH* store);
// Whether the store holds a cookie for host (domain cookies of a parent domain count).
bool HoldsCookieFor(CURLSH* store, std::string_view host);
// The cookies.txt lines of "k=v; k2=v2" as session cookies of each host.
std::vector<std::string> CookieHeaderLines(std::string_view cookieHeader,
                                           const std::vector<std::string>& hosts);
// The cookie lines of a cookies.txt file; throws CookieFileError when it cannot be read.
std::vector<std::string> ReadCookieFileLines(const std::filesystem::path& file);
// Writes lines as a cookies.txt file, replaced atomically and readable by its owner only;
// throws CookieFileError naming the file and the reason.
void WriteCookieFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace tavrinel::net
