// Several requests in flight on one thread: each ends by its own limits, answers arrive as they
// come, and every request goes out and comes back exactly as a single one does.
#include "net/concurrent_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "net/http_request_client.h"
#include "net/request_object.h"
#include "raw_http_server.h"

namespace tavrinel::net {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test_support::RawConnection;
using test_support::RawHttpServer;
using test_support::Response;

// Slack on top of a limit for scheduling and curl's once-a-second speed checks.
constexpr auto kSlack = 2500ms;

// Takes the request line's target: for "GET /fast/1 HTTP/1.1" the first space is at 3, so start is
// 4 and the text runs up to the next space, giving "/fast/1". It relies on the method, a space,
// the target and another space.
std::string PathOf(const std::string& request) {
    const auto start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// /fast/N answers a redirect at once, /hang never answers, /drip sends a body byte now and
// then, /reset drops the connection unanswered.
void MisbehaveByPath(RawConnection& connection) {
    // An empty read means no request arrived, so the handler returns without answering.
    const std::string request = connection.readRequest();
    if (request.empty()) {
        return;
    }
    const std::string path = PathOf(request);
    if (path.starts_with("/fast/")) {
        // The Location repeats the path, so each answer can be matched to its own request;
        // noRedirect keeps the client from following it.
        connection.send(
            Response("HTTP/1.1 302 Found", "", "Location: http://landing.example" + path + "\r\n"));
    } else if (path == "/hang") {
        // Keeps the connection open with no answer until the client gives up and closes it, so
        // only the client's own limit can end this request.
        connection.waitForPeerClose();
    } else if (path == "/drip") {
        if (connection.send("HTTP/1.1 200 OK\r\n\r\n")) {
            // The loop sends a byte every 200 ms and ends as soon as either send or pause returns
            // false.
            while (connection.send("x") && connection.pause(200ms)) {
            }
        }
    }
    // "/reset": the connection is dropped without a byte of answer.
}

// Eight requests run with room for all eight at once. The callback records, by index, when each
// one finished. The fast ones must be done before any slow one's limit runs out, and each slow one
// must end by its own limit.
TEST(ConcurrentRequests, SlowLinksHoldNothingButThemselves) {
    RawHttpServer server(&MisbehaveByPath);
    const std::vector<std::string> paths = {"/fast/1", "/hang",  "/fast/2", "/drip",
                                            "/fast/3", "/reset", "/fast/4", "/fast/5"};
    std::vector<ConcurrentRequest> requests;
    for (const std::string& path : paths) {
        ConcurrentRequest request{server.url(path), {}, {}};
        request.options.noRedirect = true;
        // A 1 s limit is what ends /hang; the test expects it to finish between 1 s and 1 s plus
        // slack.
        request.options.timeoutSeconds = 1;
        if (path == "/drip") {
            // A byte every 200 ms keeps its stall timer (5 s, far from any scheduling hiccup)
            // quiet; its own total time ends it.
            request.options.timeoutSeconds = 5;
            // Only /drip gets a RequestObject, and its 2 s total limit is what ends it, not the 5
            // s stall limit above.
            auto object = RequestObject::create();
            ASSERT_TRUE(object);
            FetchLimits limits;
            limits.totalTimeout = 2s;
            object->setLimits(limits);
            request.options.requestObject = object;
        }
        requests.push_back(std::move(request));
    }
    // -1 marks a request whose callback never ran; the ASSERT_GE below catches that.
    std::vector<milliseconds> doneAfter(requests.size(), milliseconds{-1});
    const auto start = steady_clock::now();
    ConcurrentRequests::run(requests, 8, {}, [&](std::size_t index) {
        doneAfter[index] = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    });
    // Measured after run returns, so the whole batch must end within the longest single limit (2
    // s) plus slack.
    const auto total = steady_clock::now() - start;

    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_GE(doneAfter[i].count(), 0);
        if (paths[i].starts_with("/fast/")) {
            EXPECT_LT(doneAfter[i], 1s);  // before the first time-out of a slow one
            // As the expected text shows, the stored headers leave out the status line and start
            // with a "Content-Length: 0" line ahead of the Location line.
            EXPECT_EQ(requests[i].options.responseHeaders,
                      "Content-Length: 0\r\nLocation: http://landing.example" + paths[i] + "\r\n");
            EXPECT_EQ(requests[i].options.status, 302);
            EXPECT_TRUE(requests[i].result.outcome.completed());
        } else {
            EXPECT_TRUE(requests[i].options.responseHeaders.empty());
            EXPECT_FALSE(requests[i].result.outcome.completed());
        }
    }
    // Indices follow paths: 1 is /hang, 3 is /drip, 5 is /reset.
    EXPECT_LT(doneAfter[5], 1s);  // a reset ends at once
    EXPECT_GE(doneAfter[1], 1s);  // a hang ends at its own stall time-out ...
    EXPECT_LT(doneAfter[1], 1s + kSlack);
    EXPECT_GE(doneAfter[3], 2s);  // ... and a drip at its own total time
    EXPECT_LT(doneAfter[3], 2s + kSlack);
    EXPECT_LT(total, 2s + kSlack);
}

// One request is sent alone, then three with the same options are sent together. The server keeps
// all four raw requests, so each concurrent one can be compared byte for byte with the lone one.
TEST(ConcurrentRequests, SendsAndReadsExactlyAsASingleRequest) {
    const std::string answer = Response("HTTP/1.1 302 Found", "moved",
                                        "Location: http://landing.example/a\r\n"
                                        "set-cookie: k=v; path=/\r\n");
    RawHttpServer server(test_support::Reply(answer));
    // Builds fresh options on every call, because the client writes its results (status, headers,
    // cookies) back into the options it is given.
    const auto options = [] {
        HttpRequestOptions made;
        made.noRedirect = true;
        made.cookies = "old=1";
        made.extraHeaders = "X-Extra: yes";
        return made;
    };
    HttpRequestOptions alone = options();
    const FetchResult aloneResult = HttpRequestClient::requestWithOutcome(server.url("/r"), alone);

    std::vector<ConcurrentRequest> requests(3);
    for (auto& request : requests) {
        request = {server.url("/r"), options(), {}};
    }
    ConcurrentRequests::run(requests, 3, {}, [](std::size_t) {});

    const std::vector<std::string> sent = server.requests();
    // One request from the lone call plus three from the run; noRedirect keeps the 302 from adding
    // more.
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        // Every concurrent request is compared with the same sent[0], so the order in which the
        // three arrived does not matter.
        EXPECT_EQ(sent[i + 1], sent[0]);
        const HttpRequestOptions& out = requests[i].options;
        EXPECT_EQ(out.responseHeaders, alone.responseHeaders);
        EXPECT_EQ(out.status, alone.status);
        EXPECT_EQ(out.newCookies, alone.newCookies);
        // cookies and extraHeaders are compared as well, since the run must leave them as a single
        // request leaves them, including any merge of the answer's set-cookie.
        EXPECT_EQ(out.cookies, alone.cookies);
        EXPECT_EQ(out.extraHeaders, alone.extraHeaders);
        EXPECT_EQ(requests[i].result.body, aloneResult.body);
        EXPECT_EQ(requests[i].result.outcome.httpStatus, aloneResult.outcome.httpStatus);
    }
}

// Twelve requests run with a limit of 3. The server counts handlers that are active at the same
// moment and records the highest count, which must reach 3 and never exceed it.
TEST(ConcurrentRequests, NeverMoreInFlightThanAllowedAndEveryRequestDone) {
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    RawHttpServer server([&](RawConnection& connection) {
        if (connection.readRequest().empty()) {
            return;
        }
        // now includes this handler. The compare-exchange raises mostActive to now unless a larger
        // value is already stored; on failure it reloads seen, so the loop checks again.
        const int now = ++active;
        int seen = mostActive.load();
        while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
        }
        // The 50 ms hold lets the three allowed requests overlap, so the highest count actually
        // reaches 3.
        connection.pause(50ms);
        // The count drops before the answer goes out. Otherwise the client could start the next
        // request, and its handler could count 4 before this one decrements.
        --active;
        connection.send(Response("HTTP/1.1 204 No Content", ""));
    });
    std::vector<ConcurrentRequest> requests(12);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        requests[i].url = server.url("/n/" + std::to_string(i));
    }
    std::vector<std::size_t> done;
    ConcurrentRequests::run(requests, 3, {}, [&](std::size_t index) { done.push_back(index); });
    EXPECT_EQ(mostActive.load(), 3);
    // Sorting and then checking unique proves that each of the 12 indices was reported exactly
    // once.
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done.size(), 12u);
    EXPECT_EQ(std::unique(done.begin(), done.end()), done.end());
    for (const auto& request : requests) {
        EXPECT_EQ(request.options.status, 204);
    }
}

// Requests that fail before or while connecting must still get their callback, with a non-zero
// curlCode and status 0.
TEST(ConcurrentRequests, RequestsThatCannotBeSentCompleteAsFailed) {
    std::vector<ConcurrentRequest> requests(2);
    requests[0].url = "";                                 // refused before sending
    requests[1].url = test_support::UnusedLoopbackUrl();  // refused connection
    // This one runs separately, with a factory that returns a null RequestObject, so it has no
    // object at all and must still complete as failed.
    std::vector<ConcurrentRequest> withoutObject(1);
    withoutObject[0].url = "http://127.0.0.1:1/";
    std::size_t done = 0;
    ConcurrentRequests::run(requests, 4, {}, [&](std::size_t) { ++done; });
    ConcurrentRequests::run(
        withoutObject, 4, {}, [&](std::size_t) { ++done; },
        [] { return std::shared_ptr<RequestObject>(); });
    EXPECT_EQ(done, 3u);
    // Appended so that the loop below checks all three requests.
    requests.push_back(withoutObject[0]);
    for (const auto& request : requests) {
        EXPECT_NE(request.result.outcome.curlCode, 0);
        EXPECT_EQ(request.options.status, 0);
    }
}

}  // namespace
}  // namespace tavrinel::net
