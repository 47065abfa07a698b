#include "net/network_settings.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "net/curl_handles.h"
#include "net/shared_cookie_store.h"

namespace tavrinel::net {
namespace {

std::mutex& ProxyMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& ProxyUrl() {
    static std::string url;
    return url;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// An easy handle joined to the shared cookie store with its cookie engine on; null when curl
// could not make one.
CurlEasy CookieHandle() {
    CURLSH* store = SharedCookieStore();
    CurlEasy handle = MakeCurlEasy();
    if (store == nullptr || !handle ||
        curl_easy_setopt(handle.get(), CURLOPT_SHARE, store) != CURLE_OK ||
        curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "") != CURLE_OK) {
        return nullptr;
    }
    return handle;
}

void AddCookieLines(const std::vector<std::string>& lines, std::string_view what) {
    const CurlEasy handle = CookieHandle();
    if (!handle) {
        throw CookieFileError(std::string(what) + ": the cookie store could not be made");
    }
    for (const std::string& line : lines) {
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

}  // namespace

void SetProcessProxy(std::string proxyUrl) {
    std::lock_guard lock(ProxyMutex());
    ProxyUrl() = std::move(proxyUrl);
}

std::string ProcessProxy() {
    std::lock_guard lock(ProxyMutex());
    return ProxyUrl();
}

std::string WithoutCredentials(std::string_view url) {
    const auto scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto at = url.find('@', hostStart);
    const auto slash = url.find('/', hostStart);
    if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at)) {
        return std::string(url);
    }
    return std::string(url.substr(0, hostStart)) + "***" + std::string(url.substr(at));
}

void AddCookieHeader(std::string_view cookieHeader, const std::vector<std::string>& hosts) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= cookieHeader.size()) {
        const auto end = std::min(cookieHeader.find(';', start), cookieHeader.size());
        const std::string item = Trimmed(cookieHeader.substr(start, end - start));
        start = end + 1;
        const auto equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        for (const std::string& host : hosts) {
            // domain, subdomains, path, secure, expiry (0: a session cookie), name, value
            lines.push_back(host + "\tFALSE\t/\tFALSE\t0\t" + Trimmed(item.substr(0, equals)) +
                            "\t" + Trimmed(item.substr(equals + 1)));
        }
    }
    AddCookieLines(lines, "--cookie");
}

void LoadCookieFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file)) {
        throw CookieFileError(file.string() + ": the cookie file cannot be read");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // curl reads "#HttpOnly_" lines as cookies and every other "#" line as a comment.
        if (line.empty() || (line.starts_with('#') && !line.starts_with("#HttpOnly_"))) {
            continue;
        }
        lines.push_back(std::move(line));
    }
    if (in.bad()) {
        throw CookieFileError(file.string() + ": the cookie file cannot be read");
    }
    AddCookieLines(lines, file.string());
}

std::vector<std::string> SharedCookieLines() {
    std::vector<std::string> lines;
    const CurlEasy handle = CookieHandle();
    curl_slist* cookies = nullptr;
    if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK) {
        return lines;
    }
    for (const curl_slist* item = cookies; item != nullptr; item = item->next) {
        lines.emplace_back(item->data);
    }
    curl_slist_free_all(cookies);
    return lines;
}

void SaveCookieFile(const std::filesystem::path& file) {
    std::ostringstream text;
    text << "# Netscape HTTP Cookie File\n";
    for (const std::string& line : SharedCookieLines()) {
        text << line << '\n';
    }
    const std::string bytes = text.str();
    const std::filesystem::path temporary = file.string() + ".tmp";
    // Cookies are credentials: the file is readable by its owner only.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw CookieFileError(file.string() + ": the cookies could not be saved");
    }
}

}  // namespace tavrinel::net
