#include "net/concurrent_requests.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "net/active_transfer.h"
#include "net/curl_global.h"
#include "net/request_steps.h"

namespace tavrinel::net {

namespace {

using std::chrono::milliseconds;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Longest single wait in the loop: curl_multi_poll also returns early on activity, so this only
// bounds how stale curl's own timers may get.
constexpr milliseconds kLongestPoll{1000};

// A request in flight: its object and the transfer curl runs on the object's handle.
struct InFlight {
    std::size_t index = 0;
    std::shared_ptr<RequestObject> object;
    std::unique_ptr<ActiveTransfer> transfer;
};

class Batch {
  public:
    Batch(std::vector<ConcurrentRequest>& requests, int maxActive, const StartGate& gate,
          const ConcurrentRequests::Completed& completed, const RequestObjectFactory& createObject)
        : requests_(requests),
          maxActive_(static_cast<std::size_t>(std::max(maxActive, 1))),
          gate_(gate),
          completed_(completed),
          createObject_(createObject) {}

    ~Batch() {
        // Only when a callback threw: curl must let go of the handles before they go.
        for (auto& flight : inFlight_) {
            if (multi_ && flight.transfer) {
                curl_multi_remove_handle(multi_.get(), flight.transfer->easy);
                curl_easy_reset(flight.transfer->easy);
            }
        }
    }

    void run() {
        if (EnsureCurlGlobalInit()) {
            multi_.reset(curl_multi_init());
        }
        while (next_ < requests_.size() || !inFlight_.empty()) {
            const milliseconds gateWait = startWhatMay();
            if (inFlight_.empty()) {
                if (gateWait.count() > 0) {
                    std::this_thread::sleep_for(gateWait);
                }
                continue;
            }
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            collectFinished();
            if (inFlight_.empty()) {
                continue;
            }
            milliseconds wait = kLongestPoll;
            if (long curlWait = -1;
                curl_multi_timeout(multi_.get(), &curlWait) == CURLM_OK && curlWait >= 0) {
                wait = std::min(wait, milliseconds{curlWait});
            }
            if (next_ < requests_.size() && inFlight_.size() < maxActive_) {
                wait = std::min(wait, std::max(gateWait, milliseconds{0}));
            }
            if (wait.count() > 0) {
                curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
            }
        }
    }

  private:
    // Starts queued requests while there is room and the gate lets them; returns how long the
    // gate holds the next one back (zero when none is held).
    milliseconds startWhatMay() {
        while (next_ < requests_.size() && inFlight_.size() < maxActive_) {
            if (gate_.delayBeforeNext) {
                const milliseconds delay = gate_.delayBeforeNext();
                if (delay.count() > 0) {
                    return delay;
                }
            }
            if (gate_.started) {
                gate_.started();
            }
            start(next_++);
        }
        return milliseconds{0};
    }

    void start(std::size_t index) {
        ConcurrentRequest& request = requests_[index];
        InFlight flight;
        flight.index = index;
        bool outOfMemory = false;
        try {
            flight.object = PrepareRequest(request.url, request.options, createObject_);
            if (flight.object) {
                flight.transfer = flight.object->beginTransfer(RequestBody(request.options));
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (outOfMemory || !flight.object) {
            request.result = {{}, outOfMemory ? OutOfMemoryOutcome() : NotSentOutcome()};
            completed_(index);
            return;
        }
        if (!flight.transfer) {
            finish(flight, CURLE_FAILED_INIT);  // like a send() that could not start
            return;
        }
        if (!flight.transfer->ready || !multi_ ||
            curl_multi_add_handle(multi_.get(), flight.transfer->easy) != CURLM_OK) {
            finish(flight, CURLE_FAILED_INIT);
            return;
        }
        inFlight_.push_back(std::move(flight));
    }

    void collectFinished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_.get(), easy);
            const auto done = std::find_if(inFlight_.begin(), inFlight_.end(), [&](auto& flight) {
                return flight.transfer && flight.transfer->easy == easy;
            });
            if (done == inFlight_.end()) {
                continue;
            }
            InFlight flight = std::move(*done);
            inFlight_.erase(done);
            finish(flight, result);
        }
    }

    void finish(InFlight& flight, CURLcode result) {
        ConcurrentRequest& request = requests_[flight.index];
        if (flight.transfer) {
            flight.object->finishTransfer(std::move(flight.transfer), static_cast<int>(result));
        }
        request.result = TakeResponse(*flight.object, request.options);
        completed_(flight.index);
    }

    std::vector<ConcurrentRequest>& requests_;
    std::size_t maxActive_;
    const StartGate& gate_;
    const ConcurrentRequests::Completed& completed_;
    const RequestObjectFactory& createObject_;
    CurlMulti multi_;
    std::size_t next_ = 0;
    std::vector<InFlight> inFlight_;
};

}  // namespace

void ConcurrentRequests::run(std::vector<ConcurrentRequest>& requests, int maxActive,
                             const StartGate& gate, const Completed& completed,
                             const RequestObjectFactory& createObject) {
    Batch batch(requests, maxActive, gate, completed, createObject);
    batch.run();
}

}  // namespace tavrinel::net
