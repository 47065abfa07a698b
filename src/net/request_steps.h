#pragma once

// Private to net: HttpRequestClient::request in its steps, so that a driver of several
// transfers at once makes each request exactly as a single one is made.

#include <memory>
#include <string_view>

#include "net/http_request_client.h"
#include "net/http_request_options.h"
#include "net/request_object.h"
#include "net/transfer_outcome.h"

namespace tavrinel::net {

// The request object set up and opened for url as request() sets it up, with options'
// timeouts, proxy, credentials, redirect switch, certificate handling and completed headers;
// null when no object could be made.
std::shared_ptr<RequestObject> PrepareRequest(std::string_view url, HttpRequestOptions& options,
                                              const RequestObjectFactory& createObject);

// The body request() sends: byteBody, else textBody.
std::string_view RequestBody(const HttpRequestOptions& options);

// Reads the sent request's response into options' out fields as request() does; returns the
// body and the outcome.
FetchResult TakeResponse(const RequestObject& object, HttpRequestOptions& options);

// The outcomes of a request for which no object could be made, and of one ended by an
// exception.
TransferOutcome NotSentOutcome();
TransferOutcome OutOfMemoryOutcome();

}  // namespace tavrinel::net
