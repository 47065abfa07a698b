#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "sim/recorded_request.h"
#include "sim/request_router.h"

namespace tavrinel::sim {

// How the engine rations result pages per client address: a client that asks for more than
// pages result pages within a sliding window is sent to the security verification for every
// result page until penalty has passed since it was blocked; then its count starts afresh.
// Addresses in refused are sent there always.
struct ClientLimitRules {
    int pages = 0;  // 0: no limit
    std::chrono::milliseconds window{60'000};
    std::chrono::milliseconds penalty{60'000};
    std::set<std::string> refused{};
};

// The result-page requests ("/s") the limit answers itself, counted by the request's
// clientAddress; other paths are neither counted nor answered. Safe on several threads.
class ClientLimit {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit ClientLimit(ClientLimitRules rules) : rules_(std::move(rules)) {}

    // The verification redirect when request is a result page its client may not have at now,
    // or nullopt when the request goes on to be answered as usual (and is counted).
    std::optional<Reply> replyFor(const RecordedRequest& request, TimePoint now);

  private:
    struct Client {
        std::deque<TimePoint> served;  // result pages within the window, oldest first
        std::optional<TimePoint> blockedAt;
    };

    // Whether a result page from this client at now is refused; counts it when it is not.
    bool refuses(Client& client, TimePoint now) const;

    ClientLimitRules rules_;
    std::mutex mutex_;
    std::map<std::string, Client> clients_;
};

}  // namespace tavrinel::sim
