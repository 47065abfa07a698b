#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/raw_http_server.h"

namespace tavrinel::test_support {

enum class ProxyKind {
    kHttp,    // absolute-form requests ("GET http://host:port/path HTTP/1.1") and CONNECT
    kSocks5,  // SOCKS5 CONNECT, names resolved by the proxy ("socks5h://")
};

// How a dead proxy fails.
enum class ProxyFault {
    kNone,
    kRefusesConnections,  // its port is closed: every connection is refused at once
    kDropsConnections,    // accepts every connection and closes it at once, unanswered
};

struct ProxyOptions {
    ProxyKind kind = ProxyKind::kHttp;
    // The local address its connections to the servers leave from, such as "127.0.0.2": the
    // simulator then sees that client address. Empty: the system's choice (127.0.0.1 on
    // loopback).
    std::string sourceAddress{};
    // With a user, these credentials are required: Basic Proxy-Authorization over HTTP (407
    // without them), the user/password method over SOCKS5 (refused without them). Neither may
    // need percent-encoding in a URL.
    std::string user{};
    std::string password{};
    ProxyFault fault = ProxyFault::kNone;
};

// A small proxy on 127.0.0.1 and a port of its own for tests: it passes each request on to the
// server it names, from the source address it was given, so that one machine plays several
// clients on loopback. Each client connection carries one request (or one tunnel); the proxy
// closes it once the server's side has ended. Names are resolved as IPv4 only.
class TestProxy {
  public:
    explicit TestProxy(ProxyOptions options = {});
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://user:password@127.0.0.1:PORT" or "socks5h://…", the credentials only when they
    // are required: what the collector's --proxy takes.
    std::string url() const;
    // The same without the credentials.
    std::string urlWithoutCredentials() const;

    // Requests passed on so far: each absolute-form request, CONNECT tunnel or SOCKS5
    // connection for which the server's connection was made.
    std::size_t forwardedCount() const;
    // What they were for, in order: the absolute-form target ("http://127.0.0.1:8080/s?wd=a")
    // or the "host:port" of a tunnel.
    std::vector<std::string> forwardedTargets() const;
    // Requests turned away for missing or wrong credentials.
    std::size_t refusedCount() const;
    // Connections accepted so far; none while it refuses them.
    std::size_t connectionCount() const;

  private:
    void serveHttp(RawConnection& connection);
    void serveSocks5(RawConnection& connection);
    // The connection to host:port from the source address; -1 when it cannot be made.
    int connectUpstream(const std::string& host, const std::string& port) const;
    // Passes bytes both ways until either side ends or the proxy stops; closes upstream.
    void relay(int client, int upstream) const;
    void countForwarded(std::string target);
    void countRefused();

    ProxyOptions options_;
    std::uint16_t port_ = 0;
    int closedSocket_ = -1;  // bound, never listening: holds the refusing port
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> forwarded_;
    std::size_t refused_ = 0;
    // Last, so that it stops its handlers before the members they use go.
    std::unique_ptr<RawHttpServer> server_;
};

}  // namespace tavrinel::test_support
