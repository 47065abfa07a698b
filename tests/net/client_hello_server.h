#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavrinel::test_support {

// What a TLS ClientHello offers, in the order it offers it.
struct ClientHello {
    std::uint16_t legacyVersion = 0;
    std::vector<std::uint16_t> cipherSuites;
    std::vector<std::uint16_t> extensions;
    std::vector<std::uint16_t> groups;       // supported_groups
    std::vector<std::uint8_t> pointFormats;  // ec_point_formats
    std::vector<std::uint16_t> signatureAlgorithms;
    std::vector<std::string> alpn;
    std::vector<std::uint16_t> supportedVersions;
    bool hasServerName = false;
};

// The ClientHello in a handshake message (type 1 with its 4-byte header); nothing when it does
// not parse.
std::optional<ClientHello> ParseClientHello(const std::string& message);

// GREASE values (RFC 8701): 0x0a0a, 0x1a1a ... 0xfafa.
bool IsGrease(std::uint16_t value);

// JA3: the text "version,ciphers,extensions,groups,point formats" (decimal, GREASE left out)
// and its MD5.
std::string Ja3Text(const ClientHello& hello);
std::string Ja3(const ClientHello& hello);

// FoxIO's JA4 of a ClientHello over TCP, e.g. "t13d1516h2_8daaf6152771_02713d6af862".
std::string Ja4(const ClientHello& hello);

// A server on 127.0.0.1 and a free port that reads the ClientHello of every connection and
// closes it without answering, so the client's handshake fails after sending it.
class ClientHelloServer {
  public:
    ClientHelloServer();
    ~ClientHelloServer();
    ClientHelloServer(const ClientHelloServer&) = delete;
    ClientHelloServer& operator=(const ClientHelloServer&) = delete;

    int port() const { return port_; }
    // "https://localhost:PORT" + path: a name, so that the client sends SNI.
    std::string url(const std::string& path) const;
    // The handshake messages read so far, one per connection.
    std::vector<std::string> hellos() const;

  private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> hellos_;
    std::thread thread_;
};

}  // namespace tavrinel::test_support
