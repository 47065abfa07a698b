#include "client_hello_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace tavrinel::test_support {
namespace {

// Reads big-endian fields off a byte string; any read past the end sets failed.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::uint32_t number(std::size_t width) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < width; ++k) {
            value = (value << 8) | static_cast<unsigned char>(take(1).front());
        }
        return value;
    }
    std::string_view take(std::size_t count) {
        if (failed_ || count > bytes_.size()) {
            failed_ = true;
            static const char zeros[4] = {};
            return {zeros, std::min<std::size_t>(count, 4)};
        }
        const std::string_view part = bytes_.substr(0, count);
        bytes_.remove_prefix(count);
        return part;
    }
    // A vector with a length prefix of the given width.
    Reader block(std::size_t lengthWidth) { return Reader(take(number(lengthWidth))); }
    bool empty() const { return bytes_.empty(); }
    bool failed() const { return failed_; }

  private:
    std::string_view bytes_;
    bool failed_ = false;
};

std::vector<std::uint16_t> Numbers16(Reader list) {
    std::vector<std::uint16_t> values;
    while (!list.empty() && !list.failed()) {
        values.push_back(static_cast<std::uint16_t>(list.number(2)));
    }
    return values;
}

std::string Digest(const EVP_MD* kind, const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &size, kind, nullptr);
    std::string hex;
    for (unsigned int k = 0; k < size; ++k) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", digest[k]);
        hex += pair.data();
    }
    return hex;
}

template <typename Number>
std::string Joined(const std::vector<Number>& values, const char* format, const char* separator,
                   bool skipGrease) {
    std::string text;
    for (const Number value : values) {
        if (skipGrease && IsGrease(value)) {
            continue;
        }
        std::array<char, 8> number{};
        std::snprintf(number.data(), number.size(), format, static_cast<unsigned>(value));
        text += (text.empty() ? "" : separator) + std::string(number.data());
    }
    return text;
}

std::vector<std::uint16_t> WithoutGrease(std::vector<std::uint16_t> values) {
    values.erase(std::remove_if(values.begin(), values.end(), IsGrease), values.end());
    return values;
}

}  // namespace

bool IsGrease(std::uint16_t value) {
    return (value & 0x0f0f) == 0x0a0a && (value >> 8) == (value & 0xff);
}

std::optional<ClientHello> ParseClientHello(const std::string& message) {
    Reader handshake(message);
    if (handshake.number(1) != 1) {
        return std::nullopt;
    }
    Reader body = handshake.block(3);
    ClientHello hello;
    hello.legacyVersion = static_cast<std::uint16_t>(body.number(2));
    body.take(32);  // random
    body.block(1);  // session id
    hello.cipherSuites = Numbers16(body.block(2));
    body.block(1);  // compression methods
    Reader extensions = body.block(2);
    while (!extensions.empty() && !extensions.failed()) {
        const auto type = static_cast<std::uint16_t>(extensions.number(2));
        Reader data = extensions.block(2);
        hello.extensions.push_back(type);
        switch (type) {
            case 0:
                hello.hasServerName = true;
                break;
            case 10:
                hello.groups = Numbers16(data.block(2));
                break;
            case 11: {
                Reader formats = data.block(1);
                while (!formats.empty() && !formats.failed()) {
                    hello.pointFormats.push_back(static_cast<std::uint8_t>(formats.number(1)));
                }
                break;
            }
            case 13:
                hello.signatureAlgorithms = Numbers16(data.block(2));
                break;
            case 16: {
                Reader names = data.block(2);
                while (!names.empty() && !names.failed()) {
                    const std::uint32_t length = names.number(1);
                    hello.alpn.emplace_back(names.take(length));
                }
                break;
            }
            case 43:
                hello.supportedVersions = Numbers16(data.block(1));
                break;
            default:
                break;
        }
    }
    if (handshake.failed() || body.failed() || extensions.failed()) {
        return std::nullopt;
    }
    return hello;
}

std::string Ja3Text(const ClientHello& hello) {
    return std::to_string(hello.legacyVersion) + "," + Joined(hello.cipherSuites, "%u", "-", true) +
           "," + Joined(hello.extensions, "%u", "-", true) + "," +
           Joined(hello.groups, "%u", "-", true) + "," +
           Joined(hello.pointFormats, "%u", "-", false);
}

std::string Ja3(const ClientHello& hello) { return Digest(EVP_md5(), Ja3Text(hello)); }

std::string Ja4(const ClientHello& hello) {
    const std::vector<std::uint16_t> versions = WithoutGrease(hello.supportedVersions);
    const std::uint16_t version = versions.empty()
                                      ? hello.legacyVersion
                                      : *std::max_element(versions.begin(), versions.end());
    std::string a = "t";
    switch (version) {
        case 0x0304:
            a += "13";
            break;
        case 0x0303:
            a += "12";
            break;
        case 0x0302:
            a += "11";
            break;
        case 0x0301:
            a += "10";
            break;
        default:
            a += "00";
    }
    a += hello.hasServerName ? "d" : "i";
    const std::vector<std::uint16_t> ciphers = WithoutGrease(hello.cipherSuites);
    const std::vector<std::uint16_t> extensions = WithoutGrease(hello.extensions);
    std::array<char, 8> counts{};
    std::snprintf(counts.data(), counts.size(), "%02zu%02zu",
                  std::min<std::size_t>(ciphers.size(), 99),
                  std::min<std::size_t>(extensions.size(), 99));
    a += counts.data();
    const std::string alpn = hello.alpn.empty() ? std::string() : hello.alpn.front();
    a += alpn.empty() ? std::string("00") : std::string{alpn.front(), alpn.back()};

    std::vector<std::uint16_t> sortedCiphers = ciphers;
    std::sort(sortedCiphers.begin(), sortedCiphers.end());
    const std::string b =
        sortedCiphers.empty()
            ? std::string(12, '0')
            : Digest(EVP_sha256(), Joined(sortedCiphers, "%04x", ",", false)).substr(0, 12);
    std::vector<std::uint16_t> sortedExtensions;
    std::copy_if(extensions.begin(), extensions.end(), std::back_inserter(sortedExtensions),
                 [](std::uint16_t type) { return type != 0x0000 && type != 0x0010; });
    std::sort(sortedExtensions.begin(), sortedExtensions.end());
    std::string cText = Joined(sortedExtensions, "%04x", ",", false);
    if (!hello.signatureAlgorithms.empty()) {
        cText += "_" + Joined(hello.signatureAlgorithms, "%04x", ",", false);
    }
    const std::string c =
        sortedExtensions.empty() ? std::string(12, '0') : Digest(EVP_sha256(), cText).substr(0, 12);
    return a + "_" + b + "_" + c;
}

ClientHelloServer::ClientHelloServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ClientHelloServer::~ClientHelloServer() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::string ClientHelloServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
}

std::vector<std::string> ClientHelloServer::hellos() const {
    const std::lock_guard lock(mutex_);
    return hellos_;
}

void ClientHelloServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        // Handshake records until the handshake message they carry is whole.
        std::string received;
        std::string message;
        std::array<char, 4096> buffer{};
        while (!stopping_) {
            const bool whole =
                message.size() >= 4 &&
                message.size() >=
                    4 + ((std::size_t(std::uint8_t(message[1])) << 16) |
                         (std::size_t(std::uint8_t(message[2])) << 8) | std::uint8_t(message[3]));
            if (whole) {
                break;
            }
            if (received.size() >= 5) {
                const std::size_t length =
                    (std::size_t(std::uint8_t(received[3])) << 8) | std::uint8_t(received[4]);
                if (received.size() >= 5 + length) {
                    message += received.substr(5, length);
                    received.erase(0, 5 + length);
                    continue;
                }
            }
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            const ssize_t count = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (count <= 0) {
                break;
            }
            received.append(buffer.data(), static_cast<std::size_t>(count));
        }
        // Kept before the close: the client returns on the close, and the test reads at once.
        {
            const std::lock_guard lock(mutex_);
            hellos_.push_back(message);
        }
        ::close(connection);
    }
}

}  // namespace tavrinel::test_support
