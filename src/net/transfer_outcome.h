#pragma once

#include <string>

#include "text/text_types.h"

namespace tavrinel::net {

// The bound of FetchLimits that cut a transfer short.
enum class TransferLimit {
    kNone,
    kBodyBytes,    // the body was cut at maxBodyBytes
    kHeaderBytes,  // the headers ran over maxHeaderBytes
    kRedirects,    // more redirects than maxRedirects
    kTime,         // a connect, low-speed or total timeout
};

// What a transfer through a proxy found wrong with the proxy.
enum class ProxyFault {
    kNone,         // nothing: the transfer went through the proxy, or failed beyond it
    kUnresolved,   // the proxy's host name could not be resolved
    kRefused,      // the proxy refused the connection
    kUnreachable,  // no connection to the proxy for another reason (curlMessage says which)
    kFailed,       // the proxy took the connection but refused or failed the request
};

// What happened to one transfer, kept beside its body so that a caller can tell "could not
// connect" from "blocked" from "no results". libcurl's types stay out of it.
struct TransferOutcome {
    // libcurl's CURLcode of the transfer as a number: 0 (CURLE_OK) when it completed, 7 for a
    // refused connection, 28 for a timeout, and so on.
    int curlCode = 0;
    // curl's own words on what failed (its error buffer); "" when the transfer completed.
    std::string curlMessage;
    // The status code of the last response received; 0 when none arrived.
    long httpStatus = 0;
    // The URL of the last request made, that is after the redirects that were followed.
    std::string finalUrl;
    // The bound that ended the transfer early; kNone when none did.
    TransferLimit cutBy = TransferLimit::kNone;
    // The proxy the transfer went through, its user and password written "***" (see
    // WithoutCredentials); "" without one.
    std::string proxy;
    // Whether the transfer failed at that proxy rather than at the server.
    ProxyFault proxyFault = ProxyFault::kNone;

    bool completed() const { return curlCode == 0 && cutBy == TransferLimit::kNone; }
};

// Whether a transfer that went through a proxy or from a source address may have failed there
// rather than at the server: a fault of the proxy, an address that cannot be bound, a
// connection that could not be made or that broke before any response, or a proxy's 407.
bool MayBeRouteFailure(const TransferOutcome& outcome);

// Whether it surely failed there: the proxy refused, could not be reached or failed the
// request, or the source address could not be bound.
bool IsRouteFault(const TransferOutcome& outcome);

// A body as a fetch gives it, with what happened on the way.
struct FetchResult {
    text::ByteBuffer body;
    TransferOutcome outcome;
};

}  // namespace tavrinel::net
