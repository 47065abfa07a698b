#include "support/test_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tavrinel::test_support {
namespace {

std::string Base64(std::string_view bytes) {
    static constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const unsigned group = (static_cast<unsigned char>(bytes[at]) << 16) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                               static_cast<unsigned char>(bytes[at + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            encoded += kDigits[(group >> shift) & 63];
        }
    }
    const std::size_t left = bytes.size() - at;
    if (left > 0) {
        unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left == 2) {
            group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        }
        encoded += kDigits[(group >> 18) & 63];
        encoded += kDigits[(group >> 12) & 63];
        encoded += left == 2 ? kDigits[(group >> 6) & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool ReadExactly(int fd, unsigned char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t received = ::recv(fd, into, count, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            return false;
        }
        into += received;
        count -= static_cast<std::size_t>(received);
    }
    return true;
}

std::string StatusOnly(std::string_view statusLine, std::string_view extraHeaderLines = "") {
    return std::string(statusLine) + "\r\n" + std::string(extraHeaderLines) +
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// "host:port" split at its last colon; the port is empty when there is none.
std::pair<std::string, std::string> SplitHostPort(std::string_view authority,
                                                  std::string_view defaultPort) {
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) {
        return {std::string(authority), std::string(defaultPort)};
    }
    return {std::string(authority.substr(0, colon)), std::string(authority.substr(colon + 1))};
}

}  // namespace

TestProxy::TestProxy(ProxyOptions options) : options_(std::move(options)) {
    if (options_.fault == ProxyFault::kRefusesConnections) {
        // A socket that is bound but never listens keeps the port from others and makes the
        // system refuse every connection to it.
        closedSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (closedSocket_ < 0 ||
            ::bind(closedSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(closedSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a closed port on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        return;
    }
    server_ = std::make_unique<RawHttpServer>([this](RawConnection& connection) {
        if (options_.fault == ProxyFault::kDropsConnections) {
            return;  // the server closes it
        }
        if (options_.kind == ProxyKind::kSocks5) {
            serveSocks5(connection);
        } else {
            serveHttp(connection);
        }
    });
    port_ = server_->port();
}

TestProxy::~TestProxy() {
    stopping_ = true;
    server_.reset();
    if (closedSocket_ >= 0) {
        ::close(closedSocket_);
    }
}

std::string TestProxy::url() const {
    if (options_.user.empty()) {
        return urlWithoutCredentials();
    }
    const std::string plain = urlWithoutCredentials();
    const std::size_t hostStart = plain.find("://") + 3;
    return plain.substr(0, hostStart) + options_.user + ":" + options_.password + "@" +
           plain.substr(hostStart);
}

std::string TestProxy::urlWithoutCredentials() const {
    return std::string(options_.kind == ProxyKind::kSocks5 ? "socks5h" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

std::size_t TestProxy::forwardedCount() const {
    std::lock_guard lock(mutex_);
    return forwarded_.size();
}

std::vector<std::string> TestProxy::forwardedTargets() const {
    std::lock_guard lock(mutex_);
    return forwarded_;
}

std::size_t TestProxy::refusedCount() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::size_t TestProxy::connectionCount() const { return server_ ? server_->connectionCount() : 0; }

void TestProxy::countForwarded(std::string target) {
    std::lock_guard lock(mutex_);
    forwarded_.push_back(std::move(target));
}

void TestProxy::countRefused() {
    std::lock_guard lock(mutex_);
    ++refused_;
}

int TestProxy::connectUpstream(const std::string& host, const std::string& port) const {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || port.empty() ||
        ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    const bool bound =
        options_.sourceAddress.empty() ||
        (::inet_pton(AF_INET, options_.sourceAddress.c_str(), &local.sin_addr) == 1 &&
         ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0);
    if (fd >= 0 && (!bound || ::connect(fd, found->ai_addr, found->ai_addrlen) != 0)) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

void TestProxy::relay(int client, int upstream) const {
    std::array<char, 16 * 1024> buffer{};
    while (!stopping_) {
        std::array<pollfd, 2> watched{{{client, POLLIN, 0}, {upstream, POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), 100);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        bool ended = false;
        for (std::size_t side = 0; side < watched.size() && !ended; ++side) {
            if (ready <= 0 || watched[side].revents == 0) {
                continue;
            }
            const int to = side == 0 ? upstream : client;
            const ssize_t received = ::recv(watched[side].fd, buffer.data(), buffer.size(), 0);
            if (received < 0 && errno == EINTR) {
                continue;
            }
            // Either side's end ends the exchange: one request or tunnel per connection.
            ended =
                received <= 0 ||
                !SendAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(received)));
        }
        if (ended) {
            break;
        }
    }
    ::close(upstream);
}

void TestProxy::serveHttp(RawConnection& connection) {
    const std::string request = connection.readRequest();
    const std::size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return;
    }
    const std::string_view head(request.data(), headEnd);
    const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        connection.send(StatusOnly("HTTP/1.1 400 Bad Request"));
        return;
    }
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(lastSpace + 1);

    // The header lines to pass on, without the ones meant for this proxy.
    std::string passedOn;
    std::string authorization;
    std::string_view rest = head.substr(lineEnd);
    while (!rest.empty()) {
        rest.remove_prefix(std::min<std::size_t>(2, rest.size()));
        const std::size_t end = std::min(rest.find("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end);
        const std::size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        if (EqualsIgnoringCase(name, "Proxy-Authorization")) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            authorization = value;
        } else if (!EqualsIgnoringCase(name, "Proxy-Connection")) {
            passedOn += std::string(line) + "\r\n";
        }
    }
    if (!options_.user.empty() &&
        authorization != "Basic " + Base64(options_.user + ":" + options_.password)) {
        countRefused();
        connection.send(StatusOnly("HTTP/1.1 407 Proxy Authentication Required",
                                   "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n"));
        return;
    }

    if (method == "CONNECT") {
        const auto [host, port] = SplitHostPort(target, "");
        const int upstream = connectUpstream(host, port);
        if (upstream < 0) {
            connection.send(StatusOnly("HTTP/1.1 502 Bad Gateway"));
            return;
        }
        countForwarded(std::string(target));
        if (connection.send("HTTP/1.1 200 Connection established\r\n\r\n")) {
            relay(connection.socket(), upstream);
        } else {
            ::close(upstream);
        }
        return;
    }

    constexpr std::string_view kScheme = "http://";
    if (!target.starts_with(kScheme)) {
        connection.send(StatusOnly("HTTP/1.1 400 Bad Request"));
        return;
    }
    const std::string_view afterScheme = target.substr(kScheme.size());
    const std::size_t pathStart = std::min(afterScheme.find_first_of("/?"), afterScheme.size());
    const auto [host, port] = SplitHostPort(afterScheme.substr(0, pathStart), "80");
    std::string path(afterScheme.substr(pathStart));
    if (path.empty() || path.front() != '/') {
        path.insert(0, "/");
    }
    const int upstream = connectUpstream(host, port);
    if (upstream < 0) {
        connection.send(StatusOnly("HTTP/1.1 502 Bad Gateway"));
        return;
    }
    countForwarded(std::string(target));
    const std::string forwarded = std::string(method) + " " + path + " " + std::string(version) +
                                  "\r\n" + passedOn + "\r\n" + request.substr(headEnd + 4);
    if (SendAll(upstream, forwarded)) {
        relay(connection.socket(), upstream);
    } else {
        ::close(upstream);
    }
}

void TestProxy::serveSocks5(RawConnection& connection) {
    const int client = connection.socket();
    // The greeting: version 5 and the methods the client offers.
    std::array<unsigned char, 512> bytes{};
    if (!ReadExactly(client, bytes.data(), 2) || bytes[0] != 5 ||
        !ReadExactly(client, bytes.data() + 2, bytes[1])) {
        return;
    }
    const bool credentialsRequired = !options_.user.empty();
    const unsigned char wanted = credentialsRequired ? 2 : 0;  // user/password, or none
    bool offered = false;
    for (unsigned i = 0; i < bytes[1]; ++i) {
        offered = offered || bytes[2 + i] == wanted;
    }
    if (!offered) {
        if (credentialsRequired) {
            countRefused();
        }
        connection.send(std::string("\x05\xff", 2));
        return;
    }
    if (!connection.send(std::string{'\x05', static_cast<char>(wanted)})) {
        return;
    }
    if (credentialsRequired) {
        std::string user;
        std::string password;
        if (!ReadExactly(client, bytes.data(), 2) || bytes[0] != 1) {
            return;
        }
        const std::size_t userLength = bytes[1];
        if (!ReadExactly(client, bytes.data(), userLength + 1)) {
            return;
        }
        user.assign(reinterpret_cast<const char*>(bytes.data()), userLength);
        const std::size_t passwordLength = bytes[userLength];
        if (!ReadExactly(client, bytes.data(), passwordLength)) {
            return;
        }
        password.assign(reinterpret_cast<const char*>(bytes.data()), passwordLength);
        const bool accepted = user == options_.user && password == options_.password;
        // Counted before the answer: a client that has its answer may look at the count.
        if (!accepted) {
            countRefused();
        }
        connection.send(std::string{'\x01', accepted ? '\x00' : '\x01'});
        if (!accepted) {
            return;
        }
    }

    // The request: version, command, reserved byte, address type, address, port.
    if (!ReadExactly(client, bytes.data(), 4) || bytes[0] != 5) {
        return;
    }
    const unsigned char command = bytes[1];
    std::string host;
    switch (bytes[3]) {
        case 1: {
            std::array<char, INET_ADDRSTRLEN> text{};
            if (!ReadExactly(client, bytes.data(), 4) ||
                ::inet_ntop(AF_INET, bytes.data(), text.data(), text.size()) == nullptr) {
                return;
            }
            host = text.data();
            break;
        }
        case 3:
            if (!ReadExactly(client, bytes.data(), 1)) {
                return;
            }
            host.resize(bytes[0]);
            if (!ReadExactly(client, reinterpret_cast<unsigned char*>(host.data()), host.size())) {
                return;
            }
            break;
        default:  // IPv6 is not served
            connection.send(std::string("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
            return;
    }
    if (!ReadExactly(client, bytes.data(), 2)) {
        return;
    }
    const std::string port = std::to_string((bytes[0] << 8) | bytes[1]);
    if (command != 1) {
        connection.send(std::string("\x05\x07\x00\x01\0\0\0\0\0\0", 10));
        return;
    }
    const int upstream = connectUpstream(host, port);
    if (upstream < 0) {
        connection.send(std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
        return;
    }
    countForwarded(host + ":" + port);
    if (connection.send(std::string("\x05\x00\x00\x01\x7f\0\0\x01\0\0", 10))) {
        relay(client, upstream);
    } else {
        ::close(upstream);
    }
}

}  // namespace tavrinel::test_support
