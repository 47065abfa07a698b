/*
 * Carries out one HTTP request through a RequestObject, with every choice and result passing
 * through HttpRequestOptions. PrepareRequest takes the given object or makes a new one. It applies
 * timeouts, route, proxy, method, credentials, redirect, body, handshake and certificate choices,
 * then the Cookie header and the extra headers. Request sends the body, and TakeResponse writes
 * headers, status and merged cookies back into the options. requestWithOutcome turns any exception
 * into an out-of-memory outcome; the request overloads return only the body.
 */
#include "net/http_request_client.h"

#include "net/identity.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "net/cookies.h"
#include "net/header_block.h"
#include "net/identity.h"
#include "net/request_steps.h"
#include "text/colon_split.h"
#include "text/replace_text.h"

namespace tavrinel::net {

namespace {

std::string_view MethodName(std::int32_t method) {
    // Method code 1 is POST and 2 is HEAD; any other value is GET.
    switch (method) {
        case 1:
            return "POST";
        case 2:
            return "HEAD";
        default:
            return "GET";
    }
}

// The one timeout for all phases: 15 s for values below 1, else the seconds given. Computed
// wide and capped at the largest 32-bit millisecond count, so an oversized value cannot wrap.
std::chrono::milliseconds PhaseTimeout(std::int32_t timeoutSeconds) {
    constexpr std::int64_t kMaxMilliseconds = std::numeric_limits<std::int32_t>::max();
    // 30 gives 30,000 ms, and 0 or a negative value gives 15,000. 3,000,000 gives 3,000,000,000,
    // which is capped at 2,147,483,647.
    const std::int64_t milliseconds =
        timeoutSeconds < 1 ? 15'000 : std::int64_t{timeoutSeconds} * 1000;
    return std::chrono::milliseconds{std::min(milliseconds, kMaxMilliseconds)};
}

// curl's CURLE_FAILED_INIT, the outcome of an exchange that never reached curl, and its
// CURLE_OUT_OF_MEMORY, that of one ended by an exception.
constexpr int kCurlFailedInit = 2;
constexpr int kCurlOutOfMemory = 27;

TransferOutcome NotSent(std::string message) {
    // Only the curl code and message are set; the HTTP status keeps its default.
    TransferOutcome outcome;
    outcome.curlCode = kCurlFailedInit;
    outcome.curlMessage = std::move(message);
    return outcome;
}

}  // namespace

std::shared_ptr<RequestObject> PrepareRequest(std::string_view url, HttpRequestOptions& options,
                                              const RequestObjectFactory& createObject) {
    const std::string_view method = MethodName(options.method);
    std::shared_ptr<RequestObject> object =
        options.requestObject ? options.requestObject : createObject();
    if (!object) {
        return nullptr;
    }
    // A failing call on the object has no effect; the operation goes on with its next step.
    if (options.timeoutSeconds != -1) {
        const auto timeout = PhaseTimeout(options.timeoutSeconds);
        object->setTimeouts({timeout, timeout, timeout, timeout});
    }
    if (options.identity != nullptr) {
        object->setRoute(options.identity->route());
    }
    if (!options.proxy.empty()) {
        object->setProxy(options.proxy);
    }
    object->open(method, url);
    if (!options.proxy.empty() && !options.proxyUser.empty()) {
        // Credentials apply only with a proxy and a user name; the flag defaults to the proxy kind
        // when options leaves it unset.
        object->setCredentials(
            options.proxyUser, options.proxyPassword,
            options.proxyCredentialsFlag.value_or(RequestObject::kCredentialsForProxy));
    }
    if (options.noRedirect) {
        object->setRedirectsEnabled(false);
    }
    if (options.headersOnly) {
        object->setBodyWanted(false);
    }
    if (options.browserHandshake) {
        object->setBrowserHandshake(true);
    }
    // 0 ignores no certificate error, so certificates are checked unless checkCertificates is
    // false.
    object->setIgnoredCertificateErrors(
        options.checkCertificates ? 0 : RequestObject::kIgnoreAllCertificateErrors);

    CompleteHeaderBlock(options.extraHeaders, url);
    if (!options.cookies.empty()) {
        object->setRequestHeader("Cookie", options.cookies);
    }
    for (const text::Text& line : HeaderBlockLines(options.extraHeaders)) {
        // Blank lines are skipped; each other line is split at its colon into a header name and
        // value.
        if (!line.empty()) {
            object->setRequestHeader(text::BeforeColon(line), text::AfterColon(line));
        }
    }
    return object;
}

std::string_view RequestBody(const HttpRequestOptions& options) {
    // A non-empty byte body wins; otherwise the text body is sent, which may be empty.
    return options.byteBody.empty() ? options.textBody : options.byteBody;
}

FetchResult TakeResponse(const RequestObject& object, HttpRequestOptions& options) {
    text::ByteBuffer body = object.responseBody();
    options.responseHeaders =
        text::ReplaceText(object.allResponseHeaders(), "Set-Cookie", "Set-Cookie", true);
    options.status = object.status();
    options.newCookies = ResponseCookies(options.responseHeaders);
    MergeCookies(options.cookies, options.newCookies);
    return {std::move(body), object.outcome()};
}

TransferOutcome NotSentOutcome() { return NotSent("no request object could be made"); }

TransferOutcome OutOfMemoryOutcome() {
    TransferOutcome outcome;
    outcome.curlCode = kCurlOutOfMemory;  // no message: making one could throw again
    return outcome;
}

namespace {

FetchResult Request(std::string_view url, HttpRequestOptions& options,
                    const RequestObjectFactory& createObject) {
    const std::shared_ptr<RequestObject> object = PrepareRequest(url, options, createObject);
    if (!object) {
        return {{}, NotSentOutcome()};
    }
    // The result of send is not checked here; the outcome is read from the object in TakeResponse.
    object->send(RequestBody(options));
    return TakeResponse(*object, options);
}

}  // namespace

text::ByteBuffer HttpRequestClient::request(std::string_view url, HttpRequestOptions& options) {
    // Only the body is returned; callers who need the curl code or status use requestWithOutcome.
    return requestWithOutcome(url, options).body;
}

text::ByteBuffer HttpRequestClient::request(std::string_view url, HttpRequestOptions& options,
                                            const RequestObjectFactory& createObject) {
    return requestWithOutcome(url, options, createObject).body;
}

FetchResult HttpRequestClient::requestWithOutcome(std::string_view url, HttpRequestOptions& options,
                                                  const RequestObjectFactory& createObject) {
    try {
        return Request(url, options, createObject);
    } catch (...) {
        // options may already have been changed in part before the exception; the body comes back
        // empty.
        return {{}, OutOfMemoryOutcome()};
    }
}

}  // namespace tavrinel::net
