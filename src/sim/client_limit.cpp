/*
 * Rations result-page requests per client address with a sliding window of served times, answering
 * a blocked or refused address with the verification redirect.
 */
#include "sim/client_limit.h"

#include "sim/verification_gate.h"

namespace tavrinel::sim {

bool ClientLimit::refuses(Client& client, TimePoint now) const {
    if (client.blockedAt) {
        if (now - *client.blockedAt < rules_.penalty) {
            return true;
        }
        client = Client{};
    }
    // The window reaches back from now, its far end excluded.
    while (!client.served.empty() && now - client.served.front() >= rules_.window) {
        client.served.pop_front();
    }
    // Reaching pages inside the window blocks the client and drops its served times: with pages 3,
    // the fourth request within one window is refused.
    if (client.served.size() >= static_cast<std::size_t>(rules_.pages)) {
        client.served.clear();
        client.blockedAt = now;
        return true;
    }
    client.served.push_back(now);
    return false;
}

std::optional<Reply> ClientLimit::replyFor(const RecordedRequest& request, TimePoint now) {
    if (TargetPath(request.target) != "/s") {
        return std::nullopt;
    }
    if (rules_.refused.contains(request.clientAddress)) {
        return VerificationRedirect();
    }
    if (rules_.pages <= 0) {
        return std::nullopt;
    }
    // Only clients_ is guarded; rules_ is set once by the constructor, so the checks above read it
    // without the lock.
    std::lock_guard lock(mutex_);
    if (refuses(clients_[request.clientAddress], now)) {
        return VerificationRedirect();
    }
    return std::nullopt;
}

}  // namespace tavrinel::sim
