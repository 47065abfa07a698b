#include "net/network_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "net/cookie_jar.h"
#include "net/curl_handles.h"
#include "net/shared_cookie_store.h"
#include "posix/replace_file.h"
#include "text/without_credentials.h"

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

}  // namespace

void SetProcessProxy(std::string proxyUrl) {
    if (const auto problem = ProxyUrlProblem(proxyUrl)) {
        throw ProxyUrlError("the proxy \"" + WithoutCredentials(proxyUrl) +
                            "\" cannot be used: " + *problem);
    }
    std::lock_guard lock(ProxyMutex());
    ProxyUrl() = std::move(proxyUrl);
}

std::string ProcessProxy() {
    std::lock_guard lock(ProxyMutex());
    return ProxyUrl();
}

std::optional<std::string> ProxyUrlProblem(std::string_view url) {
    if (url.empty()) {
        return std::nullopt;
    }
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F;
        })) {
        return "it holds a blank or a control byte";
    }
    if (url.find("://") == std::string_view::npos) {
        return "it names no scheme (http://, https:// or socks5h://)";
    }
    // A "/", "?", "#" or "@" of a password, unencoded, makes curl read the rest of it as host,
    // port or path.
    const std::string hint = url.find('@') == std::string_view::npos
                                 ? ""
                                 : "; write a \"/\", \"?\", \"#\" or \"@\" of a user or "
                                   "password as %2F, %3F, %23 or %40";
    CURLUcode error = CURLUE_OK;
    // Other schemes parse too, so that they are named as such rather than as unreadable.
    const CurlUrl handle = ParseCurlUrl(std::string(url), CURLU_NON_SUPPORT_SCHEME, error);
    if (!handle) {
        if (error == CURLUE_BAD_PORT_NUMBER) {
            return "its port is no number from 1 to 65535" + hint;
        }
        if (error == CURLUE_NO_HOST) {
            return "it names no host";
        }
        return "it is no URL curl can read (" + std::string(curl_url_strerror(error)) + ")" + hint;
    }
    const auto scheme = CurlUrlPart(handle.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https" && scheme != "socks5h") {
        return "its scheme is not http, https or socks5h";
    }
    const auto host = CurlUrlPart(handle.get(), CURLUPART_HOST);
    if (!host || host->empty()) {
        return "it names no host";
    }
    if (CurlUrlPart(handle.get(), CURLUPART_PORT) == "0") {
        return "its port is no number from 1 to 65535";
    }
    if (CurlUrlPart(handle.get(), CURLUPART_PATH).value_or("/") != "/" ||
        CurlUrlPart(handle.get(), CURLUPART_QUERY) ||
        CurlUrlPart(handle.get(), CURLUPART_FRAGMENT)) {
        return "it holds more than scheme, user, password, host and port" + hint;
    }
    return std::nullopt;
}

std::string WithoutCredentials(std::string_view url) { return text::WithoutCredentials(url); }

std::vector<std::string> CookieHeaderLines(std::string_view cookieHeader,
                                           const std::vector<std::string>& hosts) {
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
    return lines;
}

void AddCookieHeader(std::string_view cookieHeader, const std::vector<std::string>& hosts) {
    AddCookieLines(SharedCookieStore(), CookieHeaderLines(cookieHeader, hosts), "--cookie");
}

std::vector<std::string> ReadCookieFileLines(const std::filesystem::path& file) {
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
    return lines;
}

void LoadCookieFile(const std::filesystem::path& file) {
    AddCookieLines(SharedCookieStore(), ReadCookieFileLines(file), file.string());
}

std::vector<std::string> SharedCookieLines() { return CookieLines(SharedCookieStore()); }

void SaveCookieFile(const std::filesystem::path& file) {
    WriteCookieFile(file, SharedCookieLines());
}

}  // namespace tavrinel::net
