#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sim/recorded_request.h"
#include "sim/request_router.h"

namespace tavrinel::sim {

// A keyword blocked for a while in the middle of its pages: "sim-captcha-later-N" answers the
// first N requests for its pages after the first with a redirect to the verification page, as
// the engine does to a client it suspects, and serves every page after that. The first page
// is always served.
inline constexpr std::string_view kLateVerificationPrefix = "sim-captcha-later-";

// Where the engine sends a blocked client; the simulator serves its verification page there.
inline constexpr std::string_view kCaptchaPath = "/static/captcha/tuxing.html";

// The engine's answer to a client it blocks: a 302 to kCaptchaPath.
Reply VerificationRedirect();

// The requests the gate answers itself, counting them per page. Safe on several threads.
class VerificationGate {
  public:
    // The gate's reply for request, or nullopt when the ordinary router answers it.
    std::optional<Reply> replyFor(const RecordedRequest& request);

  private:
    std::mutex mutex_;
    std::map<std::string, int> blockedSoFar_;  // by keyword
};

}  // namespace tavrinel::sim
