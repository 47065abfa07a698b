#include "run/current_result_resolver.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tavrinel::run {
namespace {

// Over HTTP/2 the link's answer names its headers in lower case; over HTTP/1.1 servers write
// them as they like.
TEST(CurrentResultResolver, LocationInAnyLetterCase) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        std::string_view headers;
        const char* location;
    };
    const Case cases[] = {
        {"HTTP/1.1 as usual", "Server: x\r\nLocation: http://a.cn/\r\n", "http://a.cn/"},
        {"HTTP/2's lower case", "content-type: text/html\r\nlocation: http://a.cn/x\r\n",
         "http://a.cn/x"},
        {"blanks around the value", "LOCATION:\t http://a.cn/ \r\n", "http://a.cn/"},
        {"the first of two", "location: http://a.cn/\r\nLocation: http://b.cn/\r\n",
         "http://a.cn/"},
        {"another header that ends in the name", "Content-Location: http://a.cn/\r\n", ""},
        {"the name inside a value", "Set-Cookie: location: http://a.cn/\r\n", ""},
        {"a line without its CR LF", "location: http://a.cn/", ""},
        {"a NUL inside the value", "location: http://a.cn/\0x\r\n"sv, "http://a.cn/ x"},
        {"none", "", ""},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(CurrentResultResolver::locationIn(item.headers), item.location) << item.what;
    }
}

}  // namespace
}  // namespace tavrinel::run
