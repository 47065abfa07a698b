// Every URL curl is given goes out on the request line as printable ASCII, whether a result page
// is fetched or a link is asked: raw bytes of a next-page link are percent-encoded on the way.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/page_fetcher.h"
#include "net/request_object.h"
#include "raw_http_server.h"
#include "raw_request.h"

namespace tavrinel::net {
namespace {

using test_support::RawHttpServer;
using test_support::Reply;
using test_support::Response;
using test_support::SplitRequest;

struct Sender {
    const char* name;
    std::function<void(const std::string& url)> send;
};

struct TargetCase {
    const char* name;
    std::string path;    // after the server's address, as a page holds it
    std::string target;  // as the request line must carry it
};

const Sender kSenders[] = {
    {"PageFetch", [](const std::string& url) { PageFetcher::fetch(url); }},
    {"LinkRequest",
     [](const std::string& url) {
         const auto request = RequestObject::create();
         ASSERT_TRUE(request);
         ASSERT_TRUE(request->open("GET", url));
         request->send("");
     }},
};

const TargetCase kTargets[] = {
    {"Utf8InQuery", "/s?wd=x&base_query=Python\xE7\xBC\x96\xE7\xA8\x8B&pn=10",
     "/s?wd=x&base_query=Python%E7%BC%96%E7%A8%8B&pn=10"},
    {"GbkInPathAndQuery", "/\xD6\xD0?wd=\xD6\xD0", "/%D6%D0?wd=%D6%D0"},
    {"BlankBesideEncodedBytes", "/a b?q=%E4%B8%AD c", "/a%20b?q=%E4%B8%AD%20c"},
    {"PrintableAsciiUntouched", "/p?a=[1]&b=~x|y!", "/p?a=[1]&b=~x|y!"},
};

class RequestLineTest
    : public ::testing::TestWithParam<std::tuple<const Sender*, const TargetCase*>> {};

TEST_P(RequestLineTest, CarriesOnlyPrintableAscii) {
    const auto& [sender, target] = GetParam();
    RawHttpServer server(Reply(Response("HTTP/1.1 200 OK", "ok")));
    sender->send(server.url(target->path));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    const std::string line = SplitRequest(requests[0]).requestLine;
    EXPECT_EQ(line.substr(0, line.rfind(' ')), "GET " + target->target);
}

INSTANTIATE_TEST_SUITE_P(Urls, RequestLineTest,
                         ::testing::Combine(::testing::ValuesIn({&kSenders[0], &kSenders[1]}),
                                            ::testing::ValuesIn({&kTargets[0], &kTargets[1],
                                                                 &kTargets[2], &kTargets[3]})),
                         [](const auto& testCase) {
                             return std::string(std::get<0>(testCase.param)->name) +
                                    std::get<1>(testCase.param)->name;
                         });

}  // namespace
}  // namespace tavrinel::net
