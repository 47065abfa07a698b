#include "serp/verification_check.h"

#include <gtest/gtest.h>

namespace tavrinel::serp {
namespace {

TEST(VerificationCheck, KnowsTheCheckByItsAddressOrItsPage) {
    const CurrentPage results;
    EXPECT_TRUE(IsVerificationPage(
        "https://wappass.baidu.com/static/captcha/tuxing_v2.html?ak=1&backurl=x", results));
    EXPECT_TRUE(IsVerificationPage("https://WAPPASS.baidu.com:443/", results));
    EXPECT_TRUE(IsVerificationPage("http://127.0.0.1:9/static/captcha/tuxing.html", results));
    EXPECT_FALSE(IsVerificationPage("https://www.baidu.com/s?wd=static/captcha/", results));
    EXPECT_FALSE(IsVerificationPage("https://wappass.baidu.com.example/", results));
    EXPECT_FALSE(IsVerificationPage("", results));
    CurrentPage check;
    check.looksLikeVerification = true;
    EXPECT_TRUE(IsVerificationPage("https://www.baidu.com/s?wd=a", check));
}

}  // namespace
}  // namespace tavrinel::serp
