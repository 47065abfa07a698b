// The simulator's ration of result pages per client address, and the client address it sees
// for a client bound to a local address of its own.

#include "sim/client_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "curl_get.h"
#include "sim/search_simulator.h"
#include "sim/verification_gate.h"

namespace tavrinel::sim {
namespace {

using namespace std::chrono_literals;
using test_support::CurlGet;
using test_support::CurlGetResult;

RecordedRequest RequestFrom(const std::string& address, const std::string& target) {
    RecordedRequest request;
    request.method = "GET";
    request.target = target;
    request.version = "HTTP/1.1";
    request.clientAddress = address;
    return request;
}

// One request in a sequence: from whom, for what, when (in seconds from the start), and
// whether the limit sends it to the verification.
struct Step {
    std::string address;
    std::string target;
    double atSeconds;
    bool refused;
};

TEST(ClientLimit, CountsResultPagesPerAddressInASlidingWindowAndBlocksForThePenalty) {
    ClientLimit limit(
        ClientLimitRules{.pages = 2, .window = 10s, .penalty = 30s, .refused = {"127.0.0.9"}});
    const std::vector<Step> steps{
        {"127.0.0.2", "/s?wd=a", 0, false},
        {"127.0.0.2", "/", 0, false},            // neither the site root
        {"127.0.0.2", "/link?url=x", 1, false},  // nor a redirect link counts
        {"127.0.0.2", "/s?wd=a&pn=10", 1, false},
        {"127.0.0.3", "/s?wd=a", 1, false},
        {"127.0.0.2", "/s?wd=a&pn=20", 2, true},   // the third within the window: blocked
        {"127.0.0.3", "/s?wd=a&pn=10", 2, false},  // another address is not
        {"127.0.0.2", "/", 3, false},
        {"127.0.0.2", "/s?wd=b", 31.9, true},  // still within the penalty
        {"127.0.0.2", "/s?wd=b", 32, false},   // the penalty is over: counted afresh
        {"127.0.0.2", "/s?wd=b", 33, false},
        {"127.0.0.2", "/s?wd=b", 34, true},
        // Pages slide out of the window: 127.0.0.3 had pages at 1 and 2.
        {"127.0.0.3", "/s?wd=a", 11, false},
        {"127.0.0.3", "/s?wd=a", 11.5, true},
        {"127.0.0.9", "/s?wd=a", 0, true},  // refused always
        {"127.0.0.9", "/", 0, false},
    };
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    for (const Step& step : steps) {
        const auto at = start + std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::duration<double>(step.atSeconds));
        const auto reply = limit.replyFor(RequestFrom(step.address, step.target), at);
        EXPECT_EQ(reply.has_value(), step.refused)
            << step.address << " " << step.target << " at " << step.atSeconds << " s";
        if (reply) {
            EXPECT_EQ(reply->status, 302);
            EXPECT_EQ(
                reply->headers.front(),
                std::make_pair(std::string("Location"), std::string(kCaptchaPath) + "?ak=sim"));
        }
    }
}

TEST(ClientLimit, WithoutPagesThereIsNoLimit) {
    ClientLimit limit(ClientLimitRules{});
    const auto now = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        ASSERT_FALSE(limit.replyFor(RequestFrom("127.0.0.2", "/s?wd=a"), now));
    }
}

// A time source the test moves by hand; the simulator's threads read it.
class MovableTime {
  public:
    std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsedMs_);
    }
    void advance(std::chrono::milliseconds by) { elapsedMs_ += by.count(); }

  private:
    std::atomic<std::int64_t> elapsedMs_{3'600'000};
};

bool SentToVerification(const CurlGetResult& result) {
    return result.curlCode == 0 && result.status == 302 &&
           result.location.find(kCaptchaPath) != std::string::npos;
}

class SimulatorClientLimit : public ::testing::Test {
  protected:
    CurlGetResult pageFrom(const std::string& address, int page = 0) {
        return CurlGet(simulator_.baseUrl() + "/s?wd=a&pn=" + std::to_string(page * 10),
                       {.fromInterface = "host!" + address});
    }
    CurlGetResult rootFrom(const std::string& address) {
        return CurlGet(simulator_.baseUrl() + "/", {.fromInterface = "host!" + address});
    }

    MovableTime time_;
    SearchSimulator simulator_{SimulatorOptions{.limitPages = 3,
                                                .limitWindow = 60s,
                                                .penalty = 120s,
                                                .refusedAddresses = {"127.0.0.4"},
                                                .clock = [this] { return time_.now(); }}};
};

TEST_F(SimulatorClientLimit, ServesNPagesThenTheVerificationUntilThePenaltyHasPassed) {
    simulator_.start();
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(rootFrom("127.0.0.2").status, 200);
        ASSERT_EQ(pageFrom("127.0.0.2", page).status, 200) << "page " << page;
        time_.advance(1s);
    }
    EXPECT_TRUE(SentToVerification(pageFrom("127.0.0.2", 3)));
    EXPECT_EQ(pageFrom("127.0.0.3", 0).status, 200) << "another address is still served";
    EXPECT_EQ(rootFrom("127.0.0.2").status, 200) << "the site root is still served";

    time_.advance(119s);
    EXPECT_TRUE(SentToVerification(pageFrom("127.0.0.2", 3)));
    time_.advance(1s);
    for (int page = 3; page < 6; ++page) {
        EXPECT_EQ(pageFrom("127.0.0.2", page).status, 200) << "afresh, page " << page;
    }
    EXPECT_TRUE(SentToVerification(pageFrom("127.0.0.2", 6)));
}

TEST_F(SimulatorClientLimit, ARefusedAddressNeverGetsAResultPage) {
    simulator_.start();
    EXPECT_TRUE(SentToVerification(pageFrom("127.0.0.4")));
    time_.advance(1h);
    EXPECT_TRUE(SentToVerification(pageFrom("127.0.0.4")));
    EXPECT_EQ(rootFrom("127.0.0.4").status, 200);
    EXPECT_EQ(pageFrom("127.0.0.5").status, 200);
}

// A client bound to a loopback address of its own (CURLOPT_INTERFACE "host!127.0.0.2")
// arrives from that address, which is what lets one machine play several clients.
TEST(SimulatorClientAddress, IsTheAddressTheClientBoundTo) {
    SearchSimulator simulator;
    simulator.start();
    ASSERT_EQ(CurlGet(simulator.baseUrl() + "/s?wd=a", {.fromInterface = "host!127.0.0.2"}).status,
              200);
    ASSERT_EQ(CurlGet(simulator.baseUrl() + "/s?wd=a", {.fromInterface = "host!127.0.0.3"}).status,
              200);
    ASSERT_EQ(CurlGet(simulator.baseUrl() + "/").status, 200);
    const auto requests = simulator.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].clientAddress, "127.0.0.2");
    EXPECT_EQ(requests[1].clientAddress, "127.0.0.3");
    EXPECT_EQ(requests[2].clientAddress, "127.0.0.1");
}

}  // namespace
}  // namespace tavrinel::sim
