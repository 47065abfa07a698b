#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "net/http_request_client.h"
#include "net/http_request_options.h"
#include "net/transfer_outcome.h"

namespace tavrinel::net {

// One request of a batch: what HttpRequestClient::request takes, and what it gave once done.
struct ConcurrentRequest {
    std::string url;
    // In and out as for HttpRequestClient::request; the out fields are filled on completion.
    HttpRequestOptions options;
    // The body and what happened to the exchange, once done.
    FetchResult result;
};

// Spaces the starts of a batch's requests. Both are optional: without delayBeforeNext every
// request may start at once.
struct StartGate {
    // How long from now until the next request may start; zero or less when it may now.
    std::function<std::chrono::milliseconds()> delayBeforeNext;
    // Told just before a request starts.
    std::function<void()> started;
};

// Runs a batch of requests with up to maxActive of them in flight at once, all driven by the
// calling thread through one curl multi handle (no thread per request). Each request is made
// exactly as HttpRequestClient::request makes it (same object set-up, headers, timeouts, caps,
// redirect switch), so each keeps its own limits: one that hangs ends at its own time-out
// while the others complete. Requests start in batch order, each only once the gate lets it.
class ConcurrentRequests {
  public:
    // Told on the calling thread as each request completes, with its index in the batch.
    using Completed = std::function<void(std::size_t index)>;

    // Returns once every request has completed. maxActive below 1 counts as 1. Never throws
    // from its own work; an exception thrown by a callback ends the batch (transfers in flight
    // are abandoned) and passes on.
    static void run(std::vector<ConcurrentRequest>& requests, int maxActive, const StartGate& gate,
                    const Completed& completed,
                    const RequestObjectFactory& createObject = &RequestObject::create);
};

}  // namespace tavrinel::net
