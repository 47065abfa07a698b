#pragma once

#include <string_view>

#include "serp/current_page_reader.h"

namespace tavrinel::serp {

// Whether a fetched result page is the engine's security check rather than results: the fetch
// ended on wappass.baidu.com or under /static/captcha/ (where the engine redirects a client it
// blocks), or the page itself looks like the check (CurrentPage::looksLikeVerification).
bool IsVerificationPage(std::string_view finalUrl, const CurrentPage& page);

// The URL test alone: the host is wappass.baidu.com, or the path starts with /static/captcha/.
bool IsVerificationUrl(std::string_view url);

}  // namespace tavrinel::serp
