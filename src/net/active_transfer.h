#pragma once

// Private to net: one prepared transfer of a RequestObject while curl runs it.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "net/curl_handles.h"
#include "net/response_collector.h"

namespace tavrinel::net {

// What must outlive curl's work on a RequestObject's handle: the header list, the collector
// that receives the response, and the body (curl does not copy POSTFIELDS). Never moved once
// made, since curl holds pointers into it.
class ActiveTransfer {
  public:
    ActiveTransfer(CURL* handle, std::string_view requestBody, std::size_t maxBodyBytes,
                   std::size_t maxHeaderBytes)
        : easy(handle), body(requestBody), response(maxBodyBytes, maxHeaderBytes) {}
    ActiveTransfer(const ActiveTransfer&) = delete;
    ActiveTransfer& operator=(const ActiveTransfer&) = delete;

    CURL* easy;  // the object's handle, still owned by the object
    std::string body;
    CurlHeaderList headers;
    ResponseCollector response;
    // False when the options could not be set: the transfer ends as failed without running.
    bool ready = false;
};

}  // namespace tavrinel::net
