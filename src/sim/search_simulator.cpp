#include "sim/search_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "sim/digits.h"
#include "sim/request_router.h"

namespace tavrinel::sim {
namespace {

// Bounds the request head and also each chunk-size and trailer line of a chunked body.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
// Connections beyond this many still being served are closed unanswered by acceptLoop.
constexpr std::size_t kMaxOpenConnections = 256;
// A client that sends nothing for this long loses its connection.
constexpr std::chrono::milliseconds kIdleReadLimit{10'000};
// How often a blocked read looks whether the simulator is stopping.
constexpr int kPollSliceMs = 100;

// Buffered reading from a connection that gives up when the simulator stops, the peer closes,
// or the peer stays silent for kIdleReadLimit.
class ConnectionReader {
  public:
    ConnectionReader(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    std::string& buffer() { return buffer_; }

    // Appends what arrives next to the buffer; false when nothing more will come.
    bool fill() {
        // The idle clock starts anew on each fill call, so each piece of data may take up to
        // kIdleReadLimit to arrive.
        auto idleSince = std::chrono::steady_clock::now();
        while (!stopping_) {
            pollfd readable{fd_, POLLIN, 0};
            const int ready = ::poll(&readable, 1, kPollSliceMs);
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            // A poll timeout and a poll interrupted by a signal both land here and only cost idle
            // time.
            if (ready <= 0) {
                if (std::chrono::steady_clock::now() - idleSince > kIdleReadLimit) {
                    return false;
                }
                continue;
            }
            char chunk[16 * 1024];
            const ssize_t received = ::recv(fd_, chunk, sizeof chunk, 0);
            if (received > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(received));
                return true;
            }
            // recv returning 0 means the peer closed its side; an interrupted recv goes back to
            // polling.
            if (received == 0 || errno != EINTR) {
                return false;
            }
        }
        // Reached only once stopping_ is set, so a read blocked at stop returns within about
        // kPollSliceMs.
        return false;
    }

    // Makes the buffer hold at least count bytes; false when they never come.
    bool ensure(std::size_t count) {
        // fill may bring in more than count bytes; the surplus stays buffered for the next take.
        while (buffer_.size() < count) {
            if (!fill()) {
                return false;
            }
        }
        return true;
    }

    // Takes count bytes off the front of the buffer, which must hold them.
    std::string take(std::size_t count) {
        std::string taken = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return taken;
    }

    // The next line without its CR LF; nothing when none completes within maxBytes.
    std::optional<std::string> takeLine(std::size_t maxBytes) {
        std::size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            // maxBytes is checked only before another fill, so the buffer can exceed it by one
            // received chunk before the line is given up.
            if (buffer_.size() > maxBytes || !fill()) {
                return std::nullopt;
            }
        }
        std::string line = take(end);
        // Drops the CR LF that ended the line.
        buffer_.erase(0, 2);
        return line;
    }

  private:
    int fd_;
    const std::atomic<bool>& stopping_;
    std::string buffer_;
};

// kGone answers nothing, kMalformed answers 400 and kTooLarge answers 413 (see SendFailure).
enum class ReadFailure { kGone, kMalformed, kTooLarge };

// The request head: the bytes before the first blank line (CR LF CR LF, or LF LF from lax
// clients), taken off the reader's buffer together with that blank line.
std::optional<std::string> ReadHead(ConnectionReader& reader, ReadFailure& failure) {
    for (;;) {
        const std::string& buffer = reader.buffer();
        const std::size_t crlf = buffer.find("\r\n\r\n");
        const std::size_t lf = buffer.find("\n\n");
        if (crlf != std::string::npos || lf != std::string::npos) {
            // Whichever terminator comes first ends the head: in "GET / HTTP/1.1\n\nX\r\n\r\n" the
            // LF LF at position 14 wins, and "X\r\n\r\n" stays buffered as body bytes.
            const bool crlfFirst =
                crlf != std::string::npos && (lf == std::string::npos || crlf < lf);
            const std::size_t end = crlfFirst ? crlf : lf;
            std::string head = reader.take(end);
            reader.buffer().erase(0, crlfFirst ? 4 : 2);
            return head;
        }
        // The size cap is checked only while no terminator is present, so a complete head is
        // accepted even when a single fill has pushed the buffer past kMaxHeadBytes.
        if (buffer.size() > kMaxHeadBytes) {
            failure = ReadFailure::kTooLarge;
            return std::nullopt;
        }
        if (!reader.fill()) {
            failure = ReadFailure::kGone;
            return std::nullopt;
        }
    }
}

std::optional<std::size_t> ParseDecimal(std::string_view digits) {
    // More than 12 digits counts as malformed (400), not too large, so a 13-digit Content-Length
    // never reaches the kMaxBodyBytes check.
    if (digits.size() > 12) {
        return std::nullopt;
    }
    return ParseDigits<std::size_t>(digits);
}

std::optional<std::size_t> ParseChunkSize(std::string_view line) {
    // Chunk extensions after ';' and trailing blanks or tabs are dropped: "1a;name=v" leaves "1a",
    // read in base 16 as HTTP chunk sizes are.
    line = line.substr(0, line.find(';'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    if (line.size() > 8) {
        return std::nullopt;
    }
    return ParseDigits<std::size_t>(line, 16);
}

std::optional<std::string> ReadChunkedBody(ConnectionReader& reader, ReadFailure& failure) {
    std::string body;
    for (;;) {
        const std::optional<std::string> sizeLine = reader.takeLine(kMaxHeadBytes);
        const std::optional<std::size_t> size = sizeLine ? ParseChunkSize(*sizeLine) : std::nullopt;
        if (!size) {
            // A line that never completed means the peer is gone; a line that did complete but
            // does not parse is malformed.
            failure = sizeLine ? ReadFailure::kMalformed : ReadFailure::kGone;
            return std::nullopt;
        }
        // A chunk of size 0 ends the data; the trailer section follows.
        if (*size == 0) {
            break;
        }
        // The running total is checked before the chunk's data is read, so an oversized body is
        // refused without being buffered.
        if (body.size() + *size > kMaxBodyBytes) {
            failure = ReadFailure::kTooLarge;
            return std::nullopt;
        }
        // Waits for the chunk's data plus the two bytes that end it, which are then dropped
        // unread.
        if (!reader.ensure(*size + 2)) {
            failure = ReadFailure::kGone;
            return std::nullopt;
        }
        body += reader.take(*size);
        reader.buffer().erase(0, 2);
    }
    // Trailer lines up to the blank line that ends the message.
    for (;;) {
        // Trailer lines are read and discarded until the empty line that ends the message.
        const std::optional<std::string> trailer = reader.takeLine(kMaxHeadBytes);
        if (!trailer) {
            failure = ReadFailure::kGone;
            return std::nullopt;
        }
        if (trailer->empty()) {
            return body;
        }
    }
}

std::optional<std::string> ReadBody(ConnectionReader& reader, const RecordedRequest& request,
                                    ReadFailure& failure) {
    // Chunked encoding takes precedence: when both headers are present, Content-Length is ignored.
    if (request.header("Transfer-Encoding").find("chunked") != std::string::npos) {
        return ReadChunkedBody(reader, failure);
    }
    // A request without a body header, as a plain GET, gets an empty body.
    if (!request.hasHeader("Content-Length")) {
        return std::string();
    }
    const std::optional<std::size_t> length = ParseDecimal(request.header("Content-Length"));
    if (!length) {
        failure = ReadFailure::kMalformed;
        return std::nullopt;
    }
    if (*length > kMaxBodyBytes) {
        failure = ReadFailure::kTooLarge;
        return std::nullopt;
    }
    if (!reader.ensure(*length)) {
        failure = ReadFailure::kGone;
        return std::nullopt;
    }
    return reader.take(*length);
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising SIGPIPE;
        // partial sends loop until every byte is out.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void SendFailure(int fd, ReadFailure failure) {
    // A vanished or silent peer gets no reply; the connection is simply closed afterwards.
    if (failure == ReadFailure::kGone) {
        return;
    }
    Reply reply;
    reply.status = failure == ReadFailure::kTooLarge ? 413 : 400;
    reply.headers.emplace_back("Content-Type", "text/plain");
    reply.body = reply.status == 413 ? "request too large\n" : "malformed request\n";
    SendAll(fd, ResponseHead(reply) + reply.body);
}

[[noreturn]] void ThrowSystemError(const std::string& what) {
    // Reads errno, so it must be called right after the failing system call, before anything else
    // can change errno.
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// One accepted connection; the list node in connections_ owns it, and its thread holds a reference
// to it until it sets finished.
struct SearchSimulator::Connection {
    posix::UniqueFd fd;  // guarded by connectionsMutex_; none once the serving thread closed it
    std::string clientAddress;  // the peer's address, "127.0.0.2"
    std::thread thread;
    // Set as the serving thread's last step; reapFinishedConnections joins and removes the
    // connection only after that.
    std::atomic<bool> finished{false};
};

SearchSimulator::SearchSimulator(SimulatorOptions options)
    : options_(std::move(options)),
      clientLimit_(ClientLimitRules{.pages = options_.limitPages,
                                    .window = options_.limitWindow,
                                    .penalty = options_.penalty,
                                    .refused = options_.refusedAddresses}) {
    // Without a clock the client limit reads std::chrono::steady_clock.
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::steady_clock::now(); };
    }
}

SearchSimulator::~SearchSimulator() { stop(); }

std::uint16_t SearchSimulator::start() {
    // A running simulator keeps its port; a second start changes nothing.
    if (acceptThread_.joinable()) {
        return port_;
    }
    // Cleared so that a simulator stopped earlier can start again.
    stopping_ = false;
    posix::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) {
        ThrowSystemError("simulator socket");
    }
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    socklen_t length = sizeof address;
    // getsockname reads back the port the system picked when options_.port is 0.
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 128) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ThrowSystemError("simulator cannot listen on 127.0.0.1:" + std::to_string(options_.port));
    }
    // The eventfd lets stop wake acceptLoop's poll at once instead of after its 500 ms timeout.
    posix::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        ThrowSystemError("simulator eventfd");
    }
    // Members are set only after every step succeeded; on a throw the local UniqueFds close and
    // the simulator stays stopped.
    listenFd_ = std::move(listener);
    wakeFd_ = std::move(wake);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return port_;
}

void SearchSimulator::stop() {
    // Does nothing when start never ran or stop already ran.
    if (!acceptThread_.joinable()) {
        return;
    }
    {
        // Setting stopping_ under stopMutex_ keeps a pauseUnlessStopping waiter from checking the
        // flag and then missing the notify that follows.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    const std::uint64_t wake = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_.get(), &wake, sizeof wake);
    // The accept thread is joined before connections_ is taken, so no connection can be added
    // after the swap.
    acceptThread_.join();
    listenFd_.reset();
    wakeFd_.reset();

    std::list<std::unique_ptr<Connection>> open;
    {
        // Shutting a socket down wakes its thread from any read, write or poll on it.
        std::lock_guard lock(connectionsMutex_);
        for (const auto& connection : connections_) {
            // A connection whose thread already closed its socket has an empty fd; the lock keeps
            // that close from racing this shutdown.
            if (connection->fd) {
                ::shutdown(connection->fd.get(), SHUT_RDWR);
            }
        }
        // The threads are joined outside the lock, because each serving thread takes
        // connectionsMutex_ at its end and would otherwise deadlock.
        open.swap(connections_);
    }
    for (const auto& connection : open) {
        connection->thread.join();
    }
}

bool SearchSimulator::isRunning() const { return acceptThread_.joinable() && !stopping_; }

std::uint16_t SearchSimulator::port() const { return port_; }

std::string SearchSimulator::baseUrl() const {
    // port_ is atomic because start writes it while other threads may read it.
    return "http://127.0.0.1:" + std::to_string(port_.load());
}

std::string SearchSimulator::searchUrlTemplate() const {
    return baseUrl() + "/s?wd={关键字}&ie=utf-8";
}

ResultCatalog SearchSimulator::catalog() const {
    // Built anew on each call from the current port, so the redirect links in the served pages
    // point back to this simulator.
    return ResultCatalog(baseUrl(), options_.resultCount);
}

std::vector<RecordedRequest> SearchSimulator::requests() const {
    std::lock_guard lock(requestsMutex_);
    return requests_;
}

std::size_t SearchSimulator::requestCount() const {
    std::lock_guard lock(requestsMutex_);
    return requests_.size();
}

void SearchSimulator::clearRequests() {
    std::lock_guard lock(requestsMutex_);
    requests_.clear();
}

bool SearchSimulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(requestsMutex_);
    // Returns true at once when count requests are already recorded.
    return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void SearchSimulator::record(const RecordedRequest& request) {
    {
        std::lock_guard lock(requestsMutex_);
        requests_.push_back(request);
        // receivedAt is stamped from steady_clock, not options_.clock, so it follows real time
        // even when tests move their own clock.
        requests_.back().receivedAt = std::chrono::steady_clock::now();
    }
    requestArrived_.notify_all();
}

bool SearchSimulator::pauseUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex_);
    // The predicate turns true on stop; the negation makes the result true after a full pause,
    // e.g. a 200 ms latency ends with true unless stop comes first.
    return !stopSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void SearchSimulator::acceptLoop() {
    while (!stopping_) {
        pollfd watched[2] = {{listenFd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, 500);
        // Reaping runs on every round, also on timeouts, so finished threads are joined without
        // new traffic.
        reapFinishedConnections();
        if (stopping_) {
            break;
        }
        // A wake from the eventfd alone only loops back to the stopping_ check.
        if (ready <= 0 || (watched[0].revents & POLLIN) == 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        posix::UniqueFd accepted(::accept4(listenFd_.get(), reinterpret_cast<sockaddr*>(&peer),
                                           &peerLength, SOCK_CLOEXEC));
        if (!accepted) {
            // When descriptors run out, a short sleep keeps the loop from spinning while the
            // pending connection waits in the backlog.
            if (errno == EMFILE || errno == ENFILE) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        std::lock_guard lock(connectionsMutex_);
        if (connections_.size() >= kMaxOpenConnections) {
            // Leaving the scope closes accepted.
            continue;  // closes the connection unanswered
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(accepted);
        char peerText[INET_ADDRSTRLEN] = {};
        // clientAddress stays empty when inet_ntop fails.
        if (::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText) != nullptr) {
            connection->clientAddress = peerText;
        }
        Connection& served = *connection;
        // The thread is started while connectionsMutex_ is held; serveConnection first takes that
        // mutex, so it waits until the connection is in the list.
        connection->thread = std::thread([this, &served] { serveConnection(served); });
        connections_.push_back(std::move(connection));
    }
}

void SearchSimulator::reapFinishedConnections() {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void SearchSimulator::serveConnection(Connection& connection) {
    int fd;
    {
        std::lock_guard lock(connectionsMutex_);
        // The fd is read under the lock that stop uses for its shutdown, and the number is used
        // without the lock afterwards.
        fd = connection.fd.get();
    }
    ConnectionReader reader(fd, stopping_);
    // Stays kGone unless a step below finds the request malformed or too large.
    ReadFailure failure = ReadFailure::kGone;
    std::optional<RecordedRequest> request;
    if (const std::optional<std::string> head = ReadHead(reader, failure)) {
        request = ParseRequestHead(*head);
        if (!request) {
            failure = ReadFailure::kMalformed;
        } else {
            request->clientAddress = connection.clientAddress;
        }
    }
    // Only this exact header value gets the interim 100 Continue before the body is read.
    if (request && request->header("Expect") == "100-continue") {
        SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (request) {
        if (std::optional<std::string> body = ReadBody(reader, *request, failure)) {
            request->body = std::move(*body);
        } else {
            // A request whose body fails is still recorded, without its body, and then answered
            // through SendFailure.
            record(*request);
            request.reset();
        }
    }

    if (!request) {
        SendFailure(fd, failure);
    } else {
        record(*request);
        // The client limit is asked first, then the verification gate, and only then the router,
        // so a limited client gets the limit's reply even for a keyword the router would treat
        // specially.
        std::optional<Reply> gated = clientLimit_.replyFor(*request, options_.clock());
        if (!gated) {
            gated = verificationGate_.replyFor(*request);
        }
        const Reply reply =
            gated ? std::move(*gated)
                  : RouteRequest(catalog(), *request, options_.layout, options_.resultCap);
        // A latency of 0 or less skips the pause; when stop comes during the pause, nothing is
        // sent.
        const bool stillServing =
            options_.latency.count() <= 0 || pauseUnlessStopping(options_.latency);
        if (stillServing) {
            switch (reply.delivery) {
                case Reply::Delivery::kWhole:
                    SendAll(fd,
                            ResponseHead(reply) + (request->method == "HEAD" ? "" : reply.body));
                    break;
                case Reply::Delivery::kBreakMidBody:
                    // Sends the head and only the first bytesBeforeBreak bytes of the body; the
                    // close below then ends the response early.
                    SendAll(fd, ResponseHead(reply) + reply.body.substr(0, reply.bytesBeforeBreak));
                    break;
                case Reply::Delivery::kNoAnswer:
                    // Sends nothing and holds the connection for hangingLinkHold, or until stop.
                    pauseUnlessStopping(options_.hangingLinkHold);
                    break;
            }
        }
    }

    {
        std::lock_guard lock(connectionsMutex_);
        ::shutdown(fd, SHUT_WR);
        connection.fd.reset();
    }
    // After this the connection may be joined and freed by reapFinishedConnections, so the thread
    // must not touch it again.
    connection.finished = true;
}

}  // namespace tavrinel::sim
