#pragma once

// Private to net: the one header that brings in libcurl's, for net's own sources only.

#include <curl/curl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/transfer_outcome.h"

namespace tavrinel::net {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Owns one curl easy handle; move-only.
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// A fresh easy handle, made after libcurl's process-wide initialisation; null when none can be
// made.
CurlEasy MakeCurlEasy();

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Owns one handle of curl's URL parser; move-only.
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// A fresh URL handle holding url as curl_url_set parses it with the given flags; null with the
// parser's code in error when it refuses url (or none could be made: CURLUE_OUT_OF_MEMORY).
CurlUrl ParseCurlUrl(const std::string& url, unsigned int flags, CURLUcode& error);

// One part of a parsed URL, raw as it stands in the URL unless flags say otherwise; nothing
// when the URL lacks it.
std::optional<std::string> CurlUrlPart(CURLU* handle, CURLUPart part, unsigned int flags = 0);

struct CurlHeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Owns a list of request header lines for CURLOPT_HTTPHEADER.
class CurlHeaderList {
  public:
    // Appends one line as curl takes it ("Name: value"); false when memory ran out.
    bool append(std::string_view line);
    curl_slist* get() const { return list_.get(); }

  private:
    std::unique_ptr<curl_slist, CurlHeaderListDeleter> list_;
};

// Receives curl's own message on a failed transfer (CURLOPT_ERRORBUFFER).
class CurlErrorBuffer {
  public:
    // Empties the buffer and makes it the handle's error buffer; needed again after
    // curl_easy_reset.
    bool install(CURL* handle);
    std::string_view message() const { return buffer_.data(); }

  private:
    std::array<char, CURL_ERROR_SIZE> buffer_{};
};

// What the transfer that just ended on the handle with the given result came to; capReached
// names a cap the response collector enforced (kNone when none was reached), proxy the proxy
// it went through ("" for none).
TransferOutcome ReadTransferOutcome(CURL* handle, CURLcode result, const CurlErrorBuffer& errors,
                                    TransferLimit capReached, std::string_view proxy);

}  // namespace tavrinel::net
