#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>

#include "net/transfer_outcome.h"
#include "text/text_types.h"

namespace tavrinel::net {

// Takes in what one transfer receives, within caps: the body and the header lines of the
// latest response. Installed as a curl handle's write and header callbacks; a byte beyond a
// cap makes the callback refuse it, which ends the transfer with an error.
class ResponseCollector {
  public:
    ResponseCollector(std::size_t maxBodyBytes, std::size_t maxHeaderBytes);

    // Makes this collector the receiver of the handle's body and header data, and of its
    // progress calls when a stall bound is set.
    void install(CURL* handle);

    // Ends the transfer once no byte has moved for this long after the request went out (curl
    // calls the progress function at least once a second, so it ends within a second of the
    // bound). Zero or less: no such bound. Set before install().
    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    bool stalled() const { return stalled_; }

    // Ends the transfer once *cancel reads true, looked at in each of curl's progress calls (at
    // least once a second). Set before install().
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    bool cancelled() const { return cancelled_; }

    // Ends the transfer once the final response's headers are in: at the blank line after them
    // when stopAtHeaderEnd (no redirect will be followed), else at the first body byte. The body
    // is not stored; endedAfterHeaders() then tells this deliberate end from a failure.
    void skipBody(bool stopAtHeaderEnd) {
        skipBody_ = true;
        stopAtHeaderEnd_ = stopAtHeaderEnd;
    }
    bool endedAfterHeaders() const { return endedAfterHeaders_; }

    // Forgets body and headers before another request on the same handle (a followed redirect);
    // the header bytes seen so far still count against the cap.
    void startRequest();

    // Appends body bytes up to the cap; false when bytes had to be dropped.
    bool acceptBody(std::string_view bytes);

    // Takes one raw header line as curl delivers it (status line and blank line included).
    // A status line starts a new response and discards the body and headers of the one before
    // (an interim 1xx or a followed redirect). False once the header bytes exceed the cap.
    bool acceptHeaderLine(std::string_view line);

    // Hands the body over, leaving this collector's empty.
    text::ByteBuffer takeBody() { return std::move(body_); }

    // The header lines of the latest response without its status line, each ended by CR LF,
    // also where the server ended it by a bare LF. A bare CR inside a line is read as a blank,
    // so it can never pass on as a line break.
    const text::Text& headers() const { return headers_; }

    // The cap that cut the transfer short: kBodyBytes, kHeaderBytes, or kNone.
    TransferLimit capReached() const { return capReached_; }

  private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow);
    bool progressSaysStop(curl_off_t ulnow);
    void touch() { lastByteAt_ = std::chrono::steady_clock::now(); }

    std::size_t maxBodyBytes_;
    std::size_t maxHeaderBytes_;
    std::size_t headerBytesSeen_ = 0;
    bool awaitingStatusLine_ = true;
    TransferLimit capReached_ = TransferLimit::kNone;
    CURL* handle_ = nullptr;
    std::chrono::milliseconds stallTimeout_{0};
    const std::atomic<bool>* cancel_ = nullptr;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point lastByteAt_ = std::chrono::steady_clock::now();
    curl_off_t uploaded_ = 0;
    bool stalled_ = false;
    bool skipBody_ = false;
    bool stopAtHeaderEnd_ = false;
    bool endedAfterHeaders_ = false;
    bool interimResponse_ = false;
    text::ByteBuffer body_;
    text::Text headers_;
};

}  // namespace tavrinel::net
